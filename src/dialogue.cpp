#include "dialogue.h"

#include <cstdint>

#include "options.h"
#include "ports.h"

namespace {

bool isNameCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

}  // namespace

bool isValidProjectName(std::string_view projectName) {
  if (projectName.empty()) return false;
  for (char c : projectName) {
    if (!isNameCharacter(c)) return false;
  }
  return true;
}

std::string sanitizeDirName(std::string_view dirName) {
  std::string lower = lowerCase(dirName);
  // Every run of other characters and every run of hyphens becomes one
  // hyphen; hyphens at either end go.
  std::string out;
  bool pendingHyphen = false;
  for (char c : lower) {
    if (c != '-' && isNameCharacter(c)) {
      if (pendingHyphen && !out.empty()) out += '-';
      pendingHyphen = false;
      out += c;
    } else {
      pendingHyphen = true;
    }
  }
  return out;
}

std::string_view menuLetter(ProjectKind kind) {
  switch (kind) {
    case ProjectKind::SmallWeb:
      return "a";
    case ProjectKind::Medium:
      return "b";
    case ProjectKind::ReactNative:
      break;
  }
  return "c";
}

std::optional<ProjectKind> acceptMenuOption(std::string_view answer) {
  std::string option = lowerTrim(answer);
  if (option == "a") return ProjectKind::SmallWeb;
  if (option == "b") return ProjectKind::Medium;
  if (option == "c") return ProjectKind::ReactNative;
  return std::nullopt;
}

std::optional<std::string> acceptProjectName(std::string_view answer) {
  if (isValidProjectName(answer) && !sanitizeDirName(answer).empty()) return std::string(answer);
  return std::nullopt;
}

std::optional<std::string> acceptServerChoice(std::string_view answer) {
  std::string serverChoice = lowerTrim(answer);
  if (serverChoice == "express" || serverChoice == "fastify") return serverChoice;
  return std::nullopt;
}

std::optional<ProjectKind> askMenuOption(LineReader& reader) {
  for (;;) {
    writeOut(
        "Hauptmenü:\n"
        "a) Initialisiere ein kleines Webprojekt ohne nginx (Backend mit Webserver für statische Inhalte)\n"
        "b) Initialisiere ein mittleres Projekt mit React Frontend als PWA und nginx als Proxy\n"
        "c) Initialisiere ein neues React Native Projekt\n"
        "Wähle eine Option (a/b/c): ");
    if (auto kind = acceptMenuOption(readLine(reader))) return kind;
    if (rejectAnswer(reader, kMenuRejected)) return std::nullopt;
  }
}

std::optional<std::string> askProjectName(LineReader& reader) {
  for (;;) {
    writeOut("Gib den Namen des Projektes ein (nur Kleinbuchstaben, Zahlen und Bindestriche erlaubt): ");
    if (auto projectName = acceptProjectName(readLine(reader))) return projectName;
    if (rejectAnswer(reader, kNameRejected)) return std::nullopt;
  }
}

std::optional<std::string> askServerChoice(LineReader& reader) {
  for (;;) {
    writeOut("Wähle den Server für das Backend (express/fastify): ");
    if (auto serverChoice = acceptServerChoice(readLine(reader))) return serverChoice;
    if (rejectAnswer(reader, kServerRejected)) return std::nullopt;
  }
}

namespace {

// One port of the dialogue: given by its option, defaulted under --yes, or
// asked. A given value has passed the port question's rules already: empty
// takes the default unprobed, as an empty answer does.
std::optional<std::int64_t> portOf(LineReader& reader, const std::optional<std::string>& given, bool takeDefaults,
                                   bool asksQuestions, std::int64_t defaultPort, std::string_view serviceName,
                                   std::string_view optionName) {
  if (given) {
    if (trimSpace(*given).empty()) return defaultPort;
    auto port = acceptPortAnswer(*given, defaultPort);
    if (port) return takeGivenPort(reader, *port, defaultPort, serviceName, optionName, asksQuestions);
  }
  if (takeDefaults) return defaultPort;
  return getPort(reader, defaultPort, serviceName);
}

}  // namespace

std::optional<Choice> runDialogue(LineReader& reader) {
  Failure misfit;
  return runDialogue(reader, Answers{}, false, misfit);
}

std::optional<Choice> runDialogue(LineReader& reader, const Answers& given, bool takeDefaults, Failure& misfit) {
  Choice choice;
  auto kind = given.Kind ? given.Kind : askMenuOption(reader);
  if (!kind) return std::nullopt;
  choice.Kind = *kind;
  misfit = misfitForKind(given, choice.Kind);
  if (misfit) return std::nullopt;
  // A taken port given as an option is confirmed only in a run that asks
  // anyway; one whose answers all came as options reads no input.
  const bool asksQuestions = !given.Kind || asksAnyQuestion(given, choice.Kind, takeDefaults);

  auto projectName = given.ProjectName ? given.ProjectName : askProjectName(reader);
  if (!projectName) return std::nullopt;

  std::string serverChoice;
  if (choice.Kind != ProjectKind::ReactNative) {
    auto answer = given.ServerChoice ? given.ServerChoice : askServerChoice(reader);
    if (!answer) return std::nullopt;
    serverChoice = *answer;
  }

  // A port that the option does not ask for stays 0.
  std::int64_t backendPort = 0;
  std::int64_t nginxPort = 0;
  std::int64_t frontendPort = 0;
  if (choice.Kind != ProjectKind::ReactNative) {
    auto port = portOf(reader, given.BackendPort, takeDefaults, asksQuestions, kDefaultBackendPort, "Backend",
                       "--backend-port");
    if (!port) return std::nullopt;
    backendPort = *port;
  }
  if (choice.Kind == ProjectKind::Medium) {
    auto port =
        portOf(reader, given.NginxPort, takeDefaults, asksQuestions, kDefaultNginxPort, "nginx", "--nginx-port");
    if (!port) return std::nullopt;
    nginxPort = *port;
    port = portOf(reader, given.FrontendPort, takeDefaults, asksQuestions, kDefaultFrontendPort, "Frontend",
                  "--frontend-port");
    if (!port) return std::nullopt;
    frontendPort = *port;
  }

  choice.Settings.DirName = sanitizeDirName(*projectName);
  choice.Settings.ServerChoice = serverChoice;
  choice.Settings.BackendPort = backendPort;
  choice.Settings.NginxPort = nginxPort;
  choice.Settings.FrontendPort = frontendPort;
  return choice;
}
