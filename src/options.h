#pragma once
/// The command line: "update" as its first argument for the update
/// (update.h), then GNU long options, a value either after "=" or as the
/// next argument (`--name=shop`, `--name shop`), the short switches -h, -V,
/// -y and -n (also together, as in -yn), and "--" to end the options. One
/// argument that is not an option names the project's own folder
/// (`projektstart shop --kind a`): it must be a project name that tidies to
/// one (answers.h), and it is the project's name too unless --name gives
/// another. A word that begins with "-", and "update" anywhere but first,
/// is a folder name only after "--".
///
/// Every answer of the dialogue can come as an option; which options give
/// answers, and the rule each value goes through, the answers table says
/// (answers.h); the dialogue checks them against each other and against
/// the kind (dialogue.h). Every misuse of the command line itself is a
/// failure whose text, German as everything the program says, names the
/// option: an unknown option (with the known one it is near, if any: a slip
/// of a few letters, another case, the start of one option), a missing
/// value, a value for a switch, a stray argument (as the first one, with
/// "update" where it is near that word in the same way), a value that its
/// row's rule rejects; a missing or rejected value with what the option
/// accepts. The caller writes it with kSeeHelp to standard error and ends
/// with ExitUsage (exit_status.h), before it has run or written anything.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "answers.h"
#include "stopping.h"

struct Options {
  bool Help = false;       // -h, --help
  bool Version = false;    // -V, --version
  bool Yes = false;        // -y, --yes: ask nothing, unanswered ports take their defaults
  bool DryRun = false;     // -n, --dry-run: show the plan, change nothing
  bool Strict = false;     // --strict: a failed command or unwritten file ends with status 3
  bool Overwrite = false;  // --overwrite: replace the user's files without asking
  bool Git = false;        // --git: the finished project a Git repository with its first commit
  bool Latest = false;     // --latest: the newest packages instead of the pinned ones (pinned_versions.h)
  bool Update = false;     // "update": keep the project current instead of making one
  bool Check = false;      // update --check: only tell whether an update is available
  bool Adopt = false;      // update --adopt: record a project that has no state file yet
  bool Verbose = false;    // --verbose: a run with options shows its tools' output as it comes
  bool Quiet = false;      // --quiet: ... keeps it folded, shown only under a step that failed
  std::size_t Jobs = 0;    // --jobs N: at most N commands at once; 0 when not given
  Answers Given;
  // The first argument that is no option: the folder to make and lay the
  // project down in (project_folder.h).
  std::optional<std::string> Folder;
};

/// The most commands a run with options takes at once (--jobs).
inline constexpr std::size_t kMaxJobs = 8;

/// The line after every failure of the command line.
inline constexpr std::string_view kSeeHelp = "Siehe projektstart --help.\n";

/// Reads the arguments after the program's name into `options`; the first
/// misuse, in the order of the arguments, is the failure.
Failure parseOptions(std::span<const std::string> arguments, Options& options);
