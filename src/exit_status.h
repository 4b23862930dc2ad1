#pragma once
/// The exit statuses of the program, named once. The code ends with these
/// names, --help lists kExitStatuses in their order, and both manual pages
/// describe the same statuses.
///
/// A run that a stop signal ends has none of them: it ends by that signal
/// (signals.h).

#include <array>

enum ExitStatus : int {
  /// The run completed, in a run without answer options also when a
  /// package command failed and was reported; or the usage, the version or
  /// the plan was shown.
  ExitSuccess = 0,

  /// The run stopped early with a message: the package manager that
  /// --package-manager names is not on PATH (before anything was asked,
  /// made or run), another run works in the same folder, standard input ended before the last answer, the replace guard
  /// was not let replace or edit what is there, or the backend folder cannot
  /// be made. An update: it left conflicts to resolve, or it stopped without
  /// a state to work from, without leave to write, or with files it could
  /// not write.
  ExitStopped = 1,

  /// A fatal failure: a file cannot be written, or a package.json that the
  /// run edits (the frontend's; the backend's in a run with answer options)
  /// cannot be read, decoded or rewritten. "panic: ", the failure and where
  /// it stopped went to standard error; no later step ran.
  ExitFatal = 2,

  /// A step failed: a command failed, a tool made nothing, a file was not
  /// written, or --git made no commit (git missing, no identity, a git
  /// command failed). In a run with answer options the run went on without
  /// its success message and named each failed step at its end; with
  /// --strict, in any run, it stopped at the first, having run and written
  /// nothing further. An update with --strict: it stopped at its first
  /// failure.
  ExitStepFailed = 3,

  /// update --check: an update would change files of the project.
  ExitUpdateAvailable = 4,

  /// sysexits' EX_USAGE: the command line is misused. The failure went to
  /// standard error before anything was asked, run or written.
  ExitUsage = 64,

  /// sysexits' EX_IOERR: what was asked for (the usage, the version or the
  /// plan) could not be written to standard output, which is full or
  /// closed; a German line on standard error says so.
  ExitOutputFailed = 74,
};

/// Every exit status, in the order in which --help lists them.
inline constexpr std::array<ExitStatus, 7> kExitStatuses = {
    ExitSuccess, ExitStopped, ExitFatal, ExitStepFailed, ExitUpdateAvailable, ExitUsage, ExitOutputFailed};
