#pragma once
/// The command line. GNU long options, a value either after "=" or as the
/// next argument (`--name=shop`, `--name shop`), the short switches -h, -V,
/// -y and -n (also together, as in -yn), and "--" to end the options; no
/// argument that is not an option is taken.
///
/// Every answer of the dialogue can come as an option, and each value goes
/// through the rules of its question before anything happens. Every misuse
/// is a failure whose text, German as everything the program says, names
/// the option: an unknown option, a missing value, a value for a switch, a
/// stray argument, a value that the question rejects, an answer that does
/// not fit the kind of project, and --yes without an answer it needs. The
/// caller writes it with kSeeHelp to standard error and ends with
/// kUsageStatus, before it has run or written anything.

#include <span>
#include <string>
#include <string_view>

#include "dialogue.h"
#include "fail.h"

struct Options {
  bool Help = false;       // -h, --help
  bool Version = false;    // -V, --version
  bool Yes = false;        // -y, --yes: ask nothing, unanswered ports take their defaults
  bool DryRun = false;     // -n, --dry-run: show the plan, change nothing
  bool Strict = false;     // --strict: a failed command or unwritten file ends with status 3
  bool Overwrite = false;  // --overwrite: replace the user's files without asking
  Answers Given;
};

/// sysexits' EX_USAGE: the command line is wrong.
inline constexpr int kUsageStatus = 64;

/// The line after every failure of the command line.
inline constexpr std::string_view kSeeHelp = "Siehe projektstart --help.\n";

/// Reads the arguments after the program's name into `options`. With
/// --help or --version the answers are not checked against each other.
Failure parseOptions(std::span<const std::string> arguments, Options& options);

/// True when at least one answer came as an option.
bool anyAnswerGiven(const Answers& given);

/// The failure of given answers that `kind` does not ask for: --server and
/// the ports with c, --nginx-port and --frontend-port with a.
Failure misfitForKind(const Answers& given, ProjectKind kind);

/// True when `kind` still has a question that no option answered; with
/// `takeDefaults` the ports count as answered.
bool asksAnyQuestion(const Answers& given, ProjectKind kind, bool takeDefaults);
