#include "dialogue.h"

#include <cstdint>
#include <vector>

#include "package_manager.h"
#include "ports.h"

std::optional<ProjectKind> askMenuOption(LineReader& reader) {
  for (;;) {
    writeOut(kKindRow.prompt);
    if (auto kind = acceptMenuOption(readLine(reader))) return kind;
    if (rejectAnswer(reader, kKindRow.rejected)) return std::nullopt;
  }
}

namespace {

const std::optional<std::string>& givenAnswer(const Answers& given, const AnswerRow& question) {
  return given.*question.given;
}

// Whether the default answers `question` for `kind`: where the dialogue
// never asks it, or where --yes takes defaults.
bool takesDefault(const AnswerRow& question, ProjectKind kind, bool takeDefaults) {
  return (takeDefaults || question.prompt.empty()) && (question.withoutDefault & kindBit(kind)) == 0;
}

// Asks a question whose answer is a text until its rule accepts one.
std::optional<std::string> ask(LineReader& reader, const AnswerRow& question, ProjectKind kind) {
  for (;;) {
    writeOut(question.prompt);
    if (auto answer = acceptAnswer(question, readLine(reader), kind)) return answer;
    if (rejectAnswer(reader, question.rejected)) return std::nullopt;
  }
}

// One port of the dialogue: given by its option, defaulted, or asked. A
// given value has passed the port question's rules already: empty takes
// the default unprobed, as an empty answer does.
std::optional<std::int64_t> portOf(LineReader& reader, const AnswerRow& question,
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
bool answerQuestion(LineReader& reader, const AnswerRow& question, ProjectKind kind,
                    const std::optional<std::string>& given, bool takeDefault, bool asksQuestions, bool optionRun,
                    Config& settings) {
  if (question.rule == Rule::Port) {
    auto port = portOf(reader, question, given, takeDefault, asksQuestions);
    if (!port) return false;
    settings.*question.port = *port;
    return true;
  }
  std::optional<std::string> text = given;
  if (!text && takeDefault) {
    text =
        std::string(optionRun && !question.optionRunDefault.empty() ? question.optionRunDefault : question.defaultWord);
  }
  if (!text) text = ask(reader, question, kind);
  if (!text) return false;
  settings.*question.text = question.rule == Rule::ProjectName ? sanitizeDirName(*text) : *text;
  return true;
}

// A line of a misuse, written as the command line's are.
std::string line(std::string_view text) { return "projektstart: " + std::string(text) + "\n"; }

// What --yes cannot take a default for, each on its own line. Before the
// kind is known, only what has a default for no kind.
Failure missingForYes(const Answers& given) {
  std::string missing;
  for (const AnswerRow& row : kAnswerRows) {
    if (isGiven(given, row)) continue;
    const bool needed =
        given.Kind ? (row.withoutDefault & kindBit(*given.Kind)) != 0 : row.withoutDefault == kEveryKind;
    if (needed) missing += line("--yes braucht " + std::string(row.option) + ": " + std::string(row.noDefault));
  }
  if (missing.empty()) return std::nullopt;
  return missing;
}

// A port that the command line fixes for a service: given as an option, or
// the default that an empty value or --yes takes.
struct FixedPort {
  const AnswerRow* question;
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

Failure misfitForKind(const Answers& given, ProjectKind kind) {
  std::string misfits;
  const std::string forKind = " passt nicht zur Projektart " + std::string(menuLetter(kind)) + ": ";
  for (const AnswerRow& question : kQuestionRows) {
    const auto& answer = givenAnswer(given, question);
    if (!answer) continue;
    if (!takes(question, kind)) {
      misfits += line(std::string(question.option) + forKind + std::string(question.misfit));
    } else if (question.rule == Rule::ProjectName && !nameFits(question, *answer, kind)) {
      misfits += line(std::string(question.option) + " \"" + *answer + "\"" + forKind + std::string(question.noName));
    }
  }
  // The React Native tool sets its app up with npm, yarn or bun only; with
  // a word it does not know it ends well and makes nothing.
  if (const auto& manager = given.Manager; manager && kind == ProjectKind::ReactNative) {
    if (auto named = packageManagerNamed(*manager); named && !packageManagerRow(*named).ReactNativeCliName) {
      misfits += line("--package-manager " + *manager + forKind + "das React-Native-Werkzeug richtet seine App nur " +
                      "mit npm, yarn oder bun ein.");
    }
  }
  // create-react-app installs its app's packages itself, with npm.
  if (given.Manager && *given.Manager != kNpm && given.Frontend == kCreateReactApp && kind == ProjectKind::Medium) {
    misfits += line("--package-manager " + *given.Manager + " passt nicht zu --frontend cra: " +
                    "create-react-app installiert die Pakete seiner App selbst mit npm.");
  }
  if (misfits.empty()) return std::nullopt;
  return misfits;
}

Failure portClashes(const Answers& given, ProjectKind kind, bool takeDefaults) {
  std::vector<FixedPort> fixed;
  for (const AnswerRow& question : kQuestionRows) {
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
  for (const AnswerRow& question : kQuestionRows) {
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
  // A run with answer options takes their defaults (Vite's frontend).
  const bool optionRun = takeDefaults || anyAnswerGiven(given);

  for (const AnswerRow& question : kQuestionRows) {
    if (!takes(question, choice.Kind)) continue;
    if (!answerQuestion(reader, question, choice.Kind, givenAnswer(given, question),
                        takesDefault(question, choice.Kind, takeDefaults), asksQuestions, optionRun, choice.Settings)) {
      return std::nullopt;
    }
  }
  return choice;
}
