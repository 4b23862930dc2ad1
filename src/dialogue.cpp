#include "dialogue.h"

#include <cstdint>

#include "ports.h"

namespace {

bool isNameCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

constexpr std::int64_t kDefaultBackendPort = 8800;
constexpr std::int64_t kDefaultNginxPort = 80;
constexpr std::int64_t kDefaultFrontendPort = 3000;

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

std::optional<ProjectKind> askMenuOption(LineReader& reader) {
  for (;;) {
    writeOut(
        "Hauptmenü:\n"
        "a) Initialisiere ein kleines Webprojekt ohne nginx (Backend mit Webserver für statische Inhalte)\n"
        "b) Initialisiere ein mittleres Projekt mit React Frontend als PWA und nginx als Proxy\n"
        "c) Initialisiere ein neues React Native Projekt\n"
        "Wähle eine Option (a/b/c): ");
    std::string option = lowerTrim(readLine(reader));
    if (option == "a") return ProjectKind::SmallWeb;
    if (option == "b") return ProjectKind::Medium;
    if (option == "c") return ProjectKind::ReactNative;
    if (rejectAnswer(reader, "Ungültige Eingabe. Bitte wähle eine gültige Option.\n")) return std::nullopt;
  }
}

std::optional<std::string> askProjectName(LineReader& reader) {
  for (;;) {
    writeOut("Gib den Namen des Projektes ein (nur Kleinbuchstaben, Zahlen und Bindestriche erlaubt): ");
    std::string projectName = readLine(reader);
    if (isValidProjectName(projectName) && !sanitizeDirName(projectName).empty()) return projectName;
    if (rejectAnswer(reader, "Ungültiger Projektname. Bitte gib einen gültigen Namen ein.\n")) return std::nullopt;
  }
}

std::optional<std::string> askServerChoice(LineReader& reader) {
  for (;;) {
    writeOut("Wähle den Server für das Backend (express/fastify): ");
    std::string serverChoice = lowerTrim(readLine(reader));
    if (serverChoice == "express" || serverChoice == "fastify") return serverChoice;
    if (rejectAnswer(reader, "Ungültige Serverwahl. Bitte wähle 'express' oder 'fastify'.\n")) return std::nullopt;
  }
}

std::optional<Choice> runDialogue(LineReader& reader) {
  Choice choice;
  auto kind = askMenuOption(reader);
  if (!kind) return std::nullopt;
  choice.Kind = *kind;

  auto projectName = askProjectName(reader);
  if (!projectName) return std::nullopt;

  std::string serverChoice;
  if (choice.Kind != ProjectKind::ReactNative) {
    auto answer = askServerChoice(reader);
    if (!answer) return std::nullopt;
    serverChoice = *answer;
  }

  // A port that the option does not ask for stays 0.
  std::int64_t backendPort = 0;
  std::int64_t nginxPort = 0;
  std::int64_t frontendPort = 0;
  if (choice.Kind != ProjectKind::ReactNative) {
    auto port = getPort(reader, kDefaultBackendPort, "Backend");
    if (!port) return std::nullopt;
    backendPort = *port;
  }
  if (choice.Kind == ProjectKind::Medium) {
    auto port = getPort(reader, kDefaultNginxPort, "nginx");
    if (!port) return std::nullopt;
    nginxPort = *port;
    port = getPort(reader, kDefaultFrontendPort, "Frontend");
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
