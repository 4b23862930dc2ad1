#pragma once
/// The steps of a generator, and the plan that they make in a dry run.
///
/// Every step of a generator is one of the calls below, given the run's
/// Steps record. In a real run each call does its step at once; in a dry
/// run none of them touches anything, and each adds its PlannedStep to the
/// plan instead. So the plan is the very sequence that a real run goes
/// through, taken by the same code, and the replace guard reads from it
/// what a run would replace. A step that follows only when something the
/// run learns on the way holds (create-react-app made the app) carries that
/// Condition: a real run takes it only then, the plan shows its text.
///
/// The record also learns whether a command failed or a file was reported
/// as not written, which --strict turns into the exit status.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config.h"
#include "fail.h"

/// When a step is taken: always (no text), or only when `Holds`.
struct Condition {
  std::string_view Text = {};
  bool Holds = true;
};

enum class StepAction {
  RunCommand,   // a program runs in a folder
  MakeFolder,   // a folder is made, with its missing parents
  KeepFolder,   // the folder is there already and stays as it is
  NewFile,      // a file is written where nothing is
  ReplaceFile,  // a file that is there is replaced whole
  KeepFile,     // a file written only where missing is there and stays
  EditFile,     // a file that is there by then is edited
};

/// One step of a dry run, as the plan shows it.
struct PlannedStep {
  StepAction Action = StepAction::RunCommand;
  std::string Path;                // the file or folder; for a command the folder it runs in
  std::vector<std::string> Words;  // a command: the program and its arguments
  std::string Detail;              // an edit: what it changes
  std::string ToolFolder;          // a command: the folder that the tool lays down itself
  bool ToolFolderThere = false;    // ... and it is there already
  std::string Condition;           // empty, or when the step is taken
};

/// How a run takes its steps, and what it has learned.
struct Steps {
  bool DryRun = false;
  std::vector<PlannedStep> Plan = {};  // a dry run's steps, in order
  bool SomethingFailed = false;        // a command failed or a file was reported as not written
};

/// A program to run, found through PATH, each argument one word.
struct Command {
  std::string_view Program;
  std::vector<std::string> Arguments = {};
  std::string Directory = {};   // where it runs, below the project root; empty for the root itself
  std::string ToolFolder = {};  // a folder that the tool lays down itself
};

/// A message of the generator; a dry run shows none.
void announce(const Steps& steps, std::string_view message);

/// Runs `command` (see execCommand) and tells whether it succeeded; a dry
/// run records it and answers true.
bool runCommand(Steps& steps, const Command& command, const Condition& when = {});

/// Makes `path` with its missing parents; on failure writes `failureMessage`
/// with the failure's text and ends the program with status 1.
void makeFoldersOrStop(Steps& steps, const std::string& path, std::string_view failureMessage);

/// Makes the folder `path` unless something is there (createDirIfNotExists).
Failure makeFolderWhereMissing(Steps& steps, const std::string& path);

/// Renders `templateText` into `path`, replacing a file that is there
/// (generateFileFromTemplate: any failure is fatal). A conditional replace
/// is of a file that the run's own tool has just made.
void replaceFileFromTemplate(Steps& steps, const std::string& path, std::string_view templateText,
                             std::span<const TemplateField> data, const Condition& when = {},
                             CallSite caller = CallSite::current());

/// Writes `content` to `path` unless something is there (writeFileIfNotExists).
Failure writeFileWhereMissing(Steps& steps, const std::string& path, std::string_view content,
                              const Condition& when = {});

/// Renders `templateText` into `path` unless something is there
/// (writeTemplateFileIfNotExists).
Failure writeTemplateFileWhereMissing(Steps& steps, const std::string& path, std::string_view templateText,
                                      std::span<const TemplateField> data, const Condition& when = {});

/// An edit of the file at `path` that changes `what`: true when the caller
/// is to make it now; a dry run records it and answers false.
bool editNow(Steps& steps, const std::string& path, std::string_view what);

/// The plan, one line per step, paths below `root` shown relative to it:
///   "Befehl in <folder>: <program> <arguments>"
///   "Ordner neu: <path>"            "Ordner bleibt, weil vorhanden: <path>"
///   "Datei neu: <path>"             "Datei ersetzt: <path>"
///   "Datei bleibt, weil vorhanden: <path>"
///   "Datei bearbeitet: <path> (<what>)"
/// A conditional step has " (nur wenn <condition>)" before the colon. A
/// word of a command that is empty or holds a space or a quote is quoted
/// as a shell would read it.
std::string planText(const std::vector<PlannedStep>& plan, std::string_view root);

/// What a run of `plan` would replace that is there already: each file it
/// replaces whole (unless only in what a tool has just made), and each
/// folder that a tool lays down itself, relative to `root`, in the plan's
/// order.
std::vector<std::string> replacedByRun(const std::vector<PlannedStep>& plan, std::string_view root);
