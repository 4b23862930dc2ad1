#pragma once
/// The dialogue as a whole: the menu and the questions after it, and the
/// checks of the answers that options gave.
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
/// option, rule and default, is a row of the answers table (answers.h).
/// The dialogue asks from it, and the checks of the answers that options gave (one that
/// the kind does not ask for, --yes without one that has no default) are
/// read from it too.

#include <optional>
#include <string_view>

#include "answers.h"
#include "console.h"
#include "stopping.h"

/// The line written when the dialogue gives up because the input ended.
inline constexpr std::string_view kNoMoreInput = "Keine weitere Eingabe. Abbruch.\n";

/// The main menu: the kind whose letter ("a", "b" or "c") was chosen;
/// nothing when the input ended first.
std::optional<ProjectKind> askMenuOption(LineReader& reader);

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
/// default its default (the ports). With an answer given or `takeDefaults`,
/// a question never asked takes the default of a run with answer options
/// (AnswerRow::optionRunDefault: Vite's frontend). A given port is probed like a typed
/// one; when it cannot be listened on, the keep-question is asked in a run
/// that asks other questions too, and otherwise the port is kept with a
/// warning on standard error. Nothing, with `misuse` set, when the given
/// answers fail checkGivenAnswers, or do not fit the kind chosen in the
/// menu or clash in its ports (right after it).
std::optional<Choice> runDialogue(LineReader& reader, const Answers& given, bool takeDefaults, Failure& misuse);
