#include "dialogue.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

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

namespace {

// A set of kinds of project, one bit for each.
using Kinds = unsigned;

constexpr Kinds kindBit(ProjectKind kind) { return 1U << static_cast<unsigned>(kind); }

constexpr Kinds kNoKind = 0;
constexpr Kinds kMediumOnly = kindBit(ProjectKind::Medium);
constexpr Kinds kWebKinds = kindBit(ProjectKind::SmallWeb) | kMediumOnly;
constexpr Kinds kEveryKind = kWebKinds | kindBit(ProjectKind::ReactNative);

// How a question reads an answer, typed or given as an option.
enum class Rule {
  ProjectName,  // exactly as typed: isValidProjectName, and for most kinds not hyphens only
  Word,         // lower-cased and trimmed: one of the question's words
  Port,         // trimmed: empty for the default, else a signed decimal integer; then probed
};

// One question after the menu, a row of the table below: which kinds take
// it, the option that answers it, its rule and its default.
struct Question {
  std::string_view option = {};                     // the option that answers it
  std::optional<std::string> Answers::*given = {};  // where that option's value is kept
  Kinds kinds = kNoKind;                            // the kinds of project that take an answer to it
  std::string_view misfit = {};                     // why the other kinds take no answer to it
  Rule rule = Rule::Word;
  std::span<const std::string_view> words = {};  // Rule::Word: the answers it accepts
  // What the dialogue shows to ask it; for a port the service name in the
  // port prompt. A question without one is never asked: its default answers.
  std::string_view prompt = {};
  std::string_view rejected = {};     // the dialogue's message for an answer that the rule rejects
  std::string_view accepted = {};     // what the rule accepts, as the command line says it
  std::string_view defaultWord = {};  // Rule::Word: the answer when none is given or asked
  std::int64_t defaultPort = 0;       // Rule::Port: the answer when it is empty, or none under --yes
  Kinds withoutDefault = kNoKind;     // the kinds that have no default for it: --yes needs its option
  std::string_view noDefault = {};    // what --yes says when that option is missing
  // Rule::ProjectName: the kinds that take a name of hyphens only, which
  // tidies to no name at all; only a kind that never uses the name can.
  Kinds hyphensOnly = kNoKind;
  std::string_view noName = {};     // why the other kinds do not take one
  std::string Config::*text = {};   // where a text answer goes (the name as its DirName)
  std::int64_t Config::*port = {};  // where a port goes
};

// A port question: the port prompt shows `serviceName`, and the default
// answers an empty answer and, under --yes, a missing one.
constexpr Question portQuestion(std::string_view option, std::optional<std::string> Answers::*given, Kinds kinds,
                                std::string_view misfit, std::string_view serviceName, std::int64_t defaultPort,
                                std::int64_t Config::*setting) {
  return {.option = option,
          .given = given,
          .kinds = kinds,
          .misfit = misfit,
          .rule = Rule::Port,
          .prompt = serviceName,
          .rejected = kPortRejected,
          .accepted = "die Ports 1 bis 65535, leer für den Standard",
          .defaultPort = defaultPort,
          .port = setting};
}

// The ports a service can listen on. Only a port given as an option is held
// to them; a typed one keeps the port question's own rules (no range, the
// probe decides).
constexpr std::int64_t kLowestPort = 1;
constexpr std::int64_t kHighestPort = 65535;

constexpr std::array<std::string_view, 2> kServers = {"express", "fastify"};
constexpr std::array<std::string_view, 2> kFrontendTools = {"cra", "vite"};

// The questions after the menu, in the order in which the dialogue asks
// them. A question that the kind does not take leaves its setting empty or 0.
constexpr std::array kQuestions = {
    Question{.option = "--name",
             .given = &Answers::ProjectName,
             .kinds = kEveryKind,
             .rule = Rule::ProjectName,
             .prompt = "Gib den Namen des Projektes ein (nur Kleinbuchstaben, Zahlen und Bindestriche erlaubt): ",
             .rejected = kNameRejected,
             .accepted = "Kleinbuchstaben a-z, Ziffern und Bindestriche, für a und b nicht nur Bindestriche",
             // The React Native app's folder is always MyReactNativeApp: its
             // name is asked as for every kind, but --yes needs none, and
             // one of hyphens only will do.
             .withoutDefault = kWebKinds,
             .noDefault = "der Projektname hat keinen Standardwert.",
             .hyphensOnly = kindBit(ProjectKind::ReactNative),
             .noName = "ein Name nur aus Bindestrichen ergibt keinen Ordner- und Dienstnamen.",
             .text = &Config::DirName},
    Question{.option = "--server",
             .given = &Answers::ServerChoice,
             .kinds = kWebKinds,
             .misfit = "ein React Native Projekt hat keinen Server.",
             .rule = Rule::Word,
             .words = kServers,
             .prompt = "Wähle den Server für das Backend (express/fastify): ",
             .rejected = kServerRejected,
             .accepted = "express oder fastify",
             .withoutDefault = kWebKinds,
             .noDefault = "der Server hat keinen Standardwert.",
             .text = &Config::ServerChoice},
    portQuestion("--backend-port", &Answers::BackendPort, kWebKinds, "ein React Native Projekt fragt keine Ports.",
                 "Backend", 8800, &Config::BackendPort),
    portQuestion("--nginx-port", &Answers::NginxPort, kMediumOnly, "nur ein mittleres Projekt hat nginx.", "nginx", 80,
                 &Config::NginxPort),
    portQuestion("--frontend-port", &Answers::FrontendPort, kMediumOnly, "nur ein mittleres Projekt hat ein Frontend.",
                 "Frontend", 3000, &Config::FrontendPort),
    // Never asked: the dialogue keeps to create-react-app, the frontend tool
    // it has always named; only the option chooses Vite.
    Question{.option = "--frontend",
             .given = &Answers::Frontend,
             .kinds = kMediumOnly,
             .misfit = "nur ein mittleres Projekt hat ein Frontend.",
             .rule = Rule::Word,
             .words = kFrontendTools,
             .accepted = "cra oder vite",
             .defaultWord = "cra",
             .text = &Config::Frontend},
};

bool takes(const Question& question, ProjectKind kind) { return (question.kinds & kindBit(kind)) != 0; }

const std::optional<std::string>& givenAnswer(const Answers& given, const Question& question) {
  return given.*question.given;
}

// Whether the default answers `question` for `kind`: where the dialogue
// never asks it, or where --yes takes defaults.
bool takesDefault(const Question& question, ProjectKind kind, bool takeDefaults) {
  return (takeDefaults || question.prompt.empty()) && (question.withoutDefault & kindBit(kind)) == 0;
}

const Question* questionFor(std::string_view option) {
  for (const Question& question : kQuestions) {
    if (question.option == option) return &question;
  }
  return nullptr;
}

// Whether `kind` takes the valid project name `name`: one of hyphens only
// only where the kind never uses it.
bool nameFits(const Question& question, std::string_view name, ProjectKind kind) {
  return !sanitizeDirName(name).empty() || (question.hyphensOnly & kindBit(kind)) != 0;
}

// The rule of `question` on one answer for `kind`: the answer to keep, or
// nothing when it is rejected. Before the kind is known (an option's value)
// a name passes what some kind takes. A port keeps its answer as given, to
// be read when the dialogue reaches it.
std::optional<std::string> accept(const Question& question, std::string_view answer,
                                  std::optional<ProjectKind> kind = std::nullopt) {
  switch (question.rule) {
    case Rule::ProjectName:
      if (isValidProjectName(answer) && (!kind || nameFits(question, answer, *kind))) return std::string(answer);
      break;
    case Rule::Word: {
      std::string word = lowerTrim(answer);
      for (std::string_view accepted : question.words) {
        if (word == accepted) return word;
      }
      break;
    }
    case Rule::Port:
      // The default does not matter here: only whether the answer is one.
      if (acceptPortAnswer(answer, 0)) return std::string(answer);
      break;
  }
  return std::nullopt;
}

// What `question` accepts, after "erlaubt sind ".
std::string acceptedBy(const Question& question) {
  std::string text(question.accepted);
  if (question.rule == Rule::Port) {
    text += ' ';
    text += std::to_string(question.defaultPort);
  }
  return text;
}

// The rule of `question` on a value given as an option: that of a typed
// answer, and a port must be one a service can listen on.
std::optional<std::string> acceptGiven(const Question& question, std::string_view value) {
  auto answer = accept(question, value);
  if (!answer || question.rule != Rule::Port || trimSpace(*answer).empty()) return answer;
  const std::int64_t port = *acceptPortAnswer(*answer, question.defaultPort);
  if (port < kLowestPort || port > kHighestPort) return std::nullopt;
  return answer;
}

// Asks a question whose answer is a text until its rule accepts one.
std::optional<std::string> ask(LineReader& reader, const Question& question, ProjectKind kind) {
  for (;;) {
    writeOut(question.prompt);
    if (auto answer = accept(question, readLine(reader), kind)) return answer;
    if (rejectAnswer(reader, question.rejected)) return std::nullopt;
  }
}

// One port of the dialogue: given by its option, defaulted, or asked. A
// given value has passed the port question's rules already: empty takes
// the default unprobed, as an empty answer does.
std::optional<std::int64_t> portOf(LineReader& reader, const Question& question,
                                   const std::optional<std::string>& given, bool takeDefault, bool asksQuestions) {
  if (given) {
    if (trimSpace(*given).empty()) return question.defaultPort;
    auto port = acceptPortAnswer(*given, question.defaultPort);
    if (port) {
      return takeGivenPort(reader, *port, question.defaultPort, question.prompt, question.option, asksQuestions);
    }
  }
  if (takeDefault) return question.defaultPort;
  return getPort(reader, question.defaultPort, question.prompt);
}

// The answer to one question of `kind` into `settings`; false when the
// input ended before it had one.
bool answerQuestion(LineReader& reader, const Question& question, ProjectKind kind,
                    const std::optional<std::string>& given, bool takeDefault, bool asksQuestions, Config& settings) {
  if (question.rule == Rule::Port) {
    auto port = portOf(reader, question, given, takeDefault, asksQuestions);
    if (!port) return false;
    settings.*question.port = *port;
    return true;
  }
  std::optional<std::string> text = given;
  if (!text && takeDefault) text = std::string(question.defaultWord);
  if (!text) text = ask(reader, question, kind);
  if (!text) return false;
  settings.*question.text = question.rule == Rule::ProjectName ? sanitizeDirName(*text) : *text;
  return true;
}

// What --kind accepts: the menu's letters, with the menu's words.
constexpr std::string_view kKindAccepted =
    "a (kleines Webprojekt), b (mittleres Projekt) oder c (React Native Projekt)";

// A line of a misuse, written as the command line's are.
std::string line(std::string_view text) { return "projektstart: " + std::string(text) + "\n"; }

// What --yes cannot take a default for, each on its own line. Before the
// kind is known, only what has a default for no kind.
Failure missingForYes(const Answers& given) {
  std::string missing;
  if (!given.Kind) {
    missing += line("--yes braucht " + std::string(kKindOption) + ": die Projektart hat keinen Standardwert.");
  }
  for (const Question& question : kQuestions) {
    if (givenAnswer(given, question)) continue;
    const bool needed =
        given.Kind ? (question.withoutDefault & kindBit(*given.Kind)) != 0 : question.withoutDefault == kEveryKind;
    if (needed) {
      missing += line("--yes braucht " + std::string(question.option) + ": " + std::string(question.noDefault));
    }
  }
  if (missing.empty()) return std::nullopt;
  return missing;
}

// A port that the command line fixes for a service: given as an option, or
// the default that an empty value or --yes takes.
struct FixedPort {
  const Question* question;
  std::int64_t port;
  bool byDefault;
};

// How a line names where a fixed port comes from.
std::string origin(const FixedPort& fixed) {
  if (!fixed.byDefault) return std::string(fixed.question->option);
  return "den Standardport von " + std::string(fixed.question->prompt) + " (" + std::string(fixed.question->option) +
         ")";
}

}  // namespace

bool answersQuestion(std::string_view option) { return option == kKindOption || questionFor(option) != nullptr; }

std::vector<std::string_view> answerOptions() {
  std::vector<std::string_view> options = {kKindOption};
  for (const Question& question : kQuestions) options.push_back(question.option);
  return options;
}

std::string acceptedValues(std::string_view option) {
  if (option == kKindOption) return std::string(kKindAccepted);
  const Question* question = questionFor(option);
  if (question == nullptr) return {};
  return acceptedBy(*question);
}

bool giveAnswer(Answers& given, std::string_view option, std::string_view value) {
  if (option == kKindOption) {
    given.Kind = acceptMenuOption(value);
    return given.Kind.has_value();
  }
  const Question* question = questionFor(option);
  if (question == nullptr) return false;
  auto& answer = given.*question->given;
  answer = acceptGiven(*question, value);
  return answer.has_value();
}

bool anyAnswerGiven(const Answers& given) {
  if (given.Kind) return true;
  for (const Question& question : kQuestions) {
    if (givenAnswer(given, question)) return true;
  }
  return false;
}

Failure misfitForKind(const Answers& given, ProjectKind kind) {
  std::string misfits;
  const std::string forKind = " passt nicht zur Projektart " + std::string(menuLetter(kind)) + ": ";
  for (const Question& question : kQuestions) {
    const auto& answer = givenAnswer(given, question);
    if (!answer) continue;
    if (!takes(question, kind)) {
      misfits += line(std::string(question.option) + forKind + std::string(question.misfit));
    } else if (question.rule == Rule::ProjectName && !nameFits(question, *answer, kind)) {
      misfits += line(std::string(question.option) + " \"" + *answer + "\"" + forKind + std::string(question.noName));
    }
  }
  if (misfits.empty()) return std::nullopt;
  return misfits;
}

Failure portClashes(const Answers& given, ProjectKind kind, bool takeDefaults) {
  std::vector<FixedPort> fixed;
  for (const Question& question : kQuestions) {
    if (question.rule != Rule::Port || !takes(question, kind)) continue;
    if (const auto& value = givenAnswer(given, question)) {
      fixed.push_back({&question, acceptPortAnswer(*value, question.defaultPort).value_or(question.defaultPort),
                       trimSpace(*value).empty()});
    } else if (takeDefaults) {
      fixed.push_back({&question, question.defaultPort, true});
    }
  }
  // One line for each port that an earlier service has already; the
  // defaults differ, so at least one of the two was given.
  std::string clashes;
  for (std::size_t later = 0; later < fixed.size(); ++later) {
    for (std::size_t earlier = 0; earlier < later; ++earlier) {
      if (fixed[earlier].port != fixed[later].port) continue;
      const FixedPort& named = fixed[earlier].byDefault ? fixed[later] : fixed[earlier];
      const FixedPort& other = fixed[earlier].byDefault ? fixed[earlier] : fixed[later];
      const std::string port = std::to_string(named.port);
      clashes += line(other.byDefault ? origin(named) + " nennt Port " + port + ", " + origin(other) +
                                            "; jeder Dienst braucht einen eigenen Port."
                                      : origin(named) + " und " + origin(other) + " nennen beide Port " + port +
                                            "; jeder Dienst braucht einen eigenen Port.");
      break;
    }
  }
  if (clashes.empty()) return std::nullopt;
  return clashes;
}

bool asksAnyQuestion(const Answers& given, ProjectKind kind, bool takeDefaults) {
  for (const Question& question : kQuestions) {
    if (!takes(question, kind) || givenAnswer(given, question)) continue;
    if (!takesDefault(question, kind, takeDefaults)) return true;
  }
  return false;
}

Failure misuseForKind(const Answers& given, ProjectKind kind, bool takeDefaults) {
  if (auto misfits = misfitForKind(given, kind)) return misfits;
  return portClashes(given, kind, takeDefaults);
}

Failure checkGivenAnswers(const Answers& given, bool takeDefaults) {
  if (takeDefaults) {
    if (auto missing = missingForYes(given)) return missing;
  }
  if (given.Kind) return misuseForKind(given, *given.Kind, takeDefaults);
  return std::nullopt;
}

std::optional<Choice> runDialogue(LineReader& reader) {
  Failure misuse;
  return runDialogue(reader, Answers{}, false, misuse);
}

std::optional<Choice> runDialogue(LineReader& reader, const Answers& given, bool takeDefaults, Failure& misuse) {
  misuse = checkGivenAnswers(given, takeDefaults);
  if (misuse) return std::nullopt;

  Choice choice;
  auto kind = given.Kind ? given.Kind : askMenuOption(reader);
  if (!kind) return std::nullopt;
  choice.Kind = *kind;
  misuse = misuseForKind(given, choice.Kind, takeDefaults);
  if (misuse) return std::nullopt;
  // A taken port given as an option is confirmed only in a run that asks
  // anyway; one whose answers all came as options reads no input.
  const bool asksQuestions = !given.Kind || asksAnyQuestion(given, choice.Kind, takeDefaults);

  for (const Question& question : kQuestions) {
    if (!takes(question, choice.Kind)) continue;
    if (!answerQuestion(reader, question, choice.Kind, givenAnswer(given, question),
                        takesDefault(question, choice.Kind, takeDefaults), asksQuestions, choice.Settings)) {
      return std::nullopt;
    }
  }
  return choice;
}
