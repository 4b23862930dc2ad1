#pragma once
/// The questions of the dialogue, the project-name rules, and the dialogue
/// as a whole.
///
/// Each question repeats until its answer is accepted. When an answer is
/// rejected and standard input has ended, no later answer can come: the
/// question's rejected message is written once and the question gives up,
/// handing back no answer. The caller then stops the program (see
/// kNoMoreInput) before it has run a command or written a file.
///
/// Answers may also come from the command line (options.h): those
/// questions are neither asked nor shown, and each value has passed the
/// same rules as a typed answer. The menu comes first and chooses the kind
/// of project; which of the other questions a kind asks, with each one's
/// option, rule and default, is one table in dialogue.cpp. The dialogue
/// asks from it, and the checks of the answers that options gave (one that
/// the kind does not ask for, --yes without one that has no default) are
/// read from it too.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config.h"
#include "console.h"
#include "fail.h"

/// The line written when the dialogue gives up because the input ended.
inline constexpr std::string_view kNoMoreInput = "Keine weitere Eingabe. Abbruch.\n";

/// The messages of the questions that reject an answer. The command line
/// says instead what its option accepts (acceptedValues).
inline constexpr std::string_view kMenuRejected = "Ungültige Eingabe. Bitte wähle eine gültige Option.\n";
inline constexpr std::string_view kNameRejected = "Ungültiger Projektname. Bitte gib einen gültigen Namen ein.\n";
inline constexpr std::string_view kServerRejected = "Ungültige Serverwahl. Bitte wähle 'express' oder 'fastify'.\n";

/// Accepts one or more characters, each "a" to "z", "0" to "9" or "-".
bool isValidProjectName(std::string_view projectName);

/// Lower-cases, turns each run of other characters than "a" to "z", "0" to
/// "9" and "-" into one "-", shortens runs of "-" to one and strips "-" at
/// both ends.
std::string sanitizeDirName(std::string_view dirName);

/// The three kinds of project the main menu offers, in its order.
enum class ProjectKind {
  SmallWeb,     // a) backend with a static web server
  Medium,       // b) React PWA, nginx and backend
  ReactNative,  // c) a React Native app
};

/// The menu letter of `kind`: "a", "b" or "c".
std::string_view menuLetter(ProjectKind kind);

/// The menu's rule on one answer, as typed or given as an option: the kind
/// chosen, or nothing when the menu rejects it.
std::optional<ProjectKind> acceptMenuOption(std::string_view answer);

/// The main menu: the kind whose letter ("a", "b" or "c") was chosen;
/// nothing when the input ended first.
std::optional<ProjectKind> askMenuOption(LineReader& reader);

/// What the user chose: the menu option and the settings for its generator.
struct Choice {
  ProjectKind Kind = ProjectKind::SmallWeb;
  Config Settings;
};

/// The answers that options gave, each already accepted by its question.
struct Answers {
  std::optional<ProjectKind> Kind;          // --kind
  std::optional<std::string> ProjectName;   // --name, exactly as given
  std::optional<std::string> ServerChoice;  // --server: "express" or "fastify"
  // --backend-port, --nginx-port, --frontend-port: the value as given, a
  // number or, like an empty answer, white space only for the default.
  std::optional<std::string> BackendPort;
  std::optional<std::string> NginxPort;
  std::optional<std::string> FrontendPort;
  std::optional<std::string> Frontend;  // --frontend: "cra" or "vite"
};

/// The option that answers the menu.
inline constexpr std::string_view kKindOption = "--kind";

/// True when `option` ("--kind", "--name", ...) answers a question; such an
/// option takes a value.
bool answersQuestion(std::string_view option);

/// Every option that answers a question, in the dialogue's order.
std::vector<std::string_view> answerOptions();

/// What `option` accepts, in German after "erlaubt sind ": for --kind the
/// menu's letters with its words, for --name the name rule in a few words,
/// for --server its two words, for a port the range and the default.
std::string acceptedValues(std::string_view option);

/// Keeps `value` as the answer that `option` gives, once the rule of its
/// question has accepted it; a later value replaces an earlier one. False
/// when the rule rejects it. A port given so must lie in 1 to 65535 (or be
/// empty for the default), although a typed one need not.
bool giveAnswer(Answers& given, std::string_view option, std::string_view value);

/// True when at least one answer came as an option.
bool anyAnswerGiven(const Answers& given);

/// The failure of given answers that `kind` does not take: --server and
/// the ports with c, --nginx-port and --frontend-port with a, and a name of
/// hyphens only with a and b, whose files need a name.
Failure misfitForKind(const Answers& given, ProjectKind kind);

/// The failure of one port fixed by the command line for two services of
/// `kind`: given twice, or given once and the default of another service
/// where that default is taken without asking (an empty value, or --yes,
/// `takeDefaults`). A port that the dialogue asks for keeps its rules, so a
/// typed or defaulted answer there may repeat a given port.
Failure portClashes(const Answers& given, ProjectKind kind, bool takeDefaults);

/// The failure of the answers that options gave, taken together, before
/// anything is asked: with `takeDefaults` (--yes), one line for each answer
/// that has no default and was not given (those of every kind while the
/// kind is not given; the name has a default for c alone, whose folder name
/// is fixed); then, with a given kind, its misfits, or else its port
/// clashes.
Failure checkGivenAnswers(const Answers& given, bool takeDefaults);

/// True when `kind` still has a question that no option answered; with
/// `takeDefaults` the questions that have a default count as answered.
bool asksAnyQuestion(const Answers& given, ProjectKind kind, bool takeDefaults);

/// The whole dialogue in its order: menu, project name, server (not for
/// option c), then the ports that the option needs (Backend for a and b,
/// then nginx and Frontend for b). Nothing when the input ended before
/// every question had its answer.
std::optional<Choice> runDialogue(LineReader& reader);

/// The dialogue with the answers that options gave: those questions are
/// neither asked nor shown, the others are asked as above, in the same
/// order. `takeDefaults` (--yes) gives every unanswered question that has a
/// default its default (the ports). A given port is probed like a typed
/// one; when it cannot be listened on, the keep-question is asked in a run
/// that asks other questions too, and otherwise the port is kept with a
/// warning on standard error. Nothing, with `misuse` set, when the given
/// answers fail checkGivenAnswers, or do not fit the kind chosen in the
/// menu or clash in its ports (right after it).
std::optional<Choice> runDialogue(LineReader& reader, const Answers& given, bool takeDefaults, Failure& misuse);
