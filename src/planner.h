#pragma once
/// The planner: a list of steps (steps.h) as a plan, and the plan's text.
///
/// planSteps is a function of the list and of what is there: each step a
/// run would take under the answers it assumes (every command succeeds,
/// every question its Assumed answer) becomes one PlannedStep, with what the
/// planner saw at its path (path_seen.h): what a status query found there,
/// or why the query failed; nothing is run, made or written, and no message
/// is shown. The steps after a folder "or stop" that cannot be made are not
/// in the plan: the run stops there. The replace guard (guard.h) reads from
/// the plan what a run would replace or edit of what is there, and the doer
/// holds the run to what the plan saw.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "path_seen.h"
#include "steps.h"

enum class StepAction {
  RunCommand,      // a program runs in a folder
  MakeFolder,      // a folder is made, with its missing parents
  KeepFolder,      // the folder is there already and stays as it is
  FolderNotMade,   // something else is there, or the query failed: no folder is made
  NewFile,         // a file is written where nothing is
  ReplaceFile,     // a file that is there is replaced whole
  KeepFile,        // a file written only where missing is there and stays
  FileNotWritten,  // a folder is there, or the query failed: no file is written
  EditFile,        // a file that is there by then is edited
};

/// One step of the plan.
struct PlannedStep {
  std::optional<std::size_t> Index;  // the step's place in the list; none for one the list does not hold
  StepAction Action = StepAction::RunCommand;
  std::string Path;                // the file or folder; for a command the folder it runs in
  std::vector<std::string> Words;  // a command: the program and its arguments
  std::string Detail;              // an edit: what it changes; a step that is not taken: why
  std::string ToolFolder;          // a command: the folder that the tool lays down itself
  bool ToolFolderThere = false;    // ... and it is there already
  std::string Edits;               // a command: the package.json that npm changes
  bool EditsThere = false;         // ... and it is there already
  std::string Condition;           // empty, or when the step is taken
  PathSeen Seen;                   // what was at Path; for a command nothing
  bool InToolFolder = false;       // Path lies in the folder that an earlier command lays down
};

/// The plan of `steps` from `from` on, in order, paths below `root` (the
/// working directory) told apart from the rest.
std::vector<PlannedStep> planSteps(const std::vector<Step>& steps, std::string_view root, std::size_t from = 0);

/// The plan, one line per step (stepLine), each indented by two spaces.
std::string planText(const std::vector<PlannedStep>& plan, std::string_view root);

/// The plan of a run with options: each line numbered as the run's progress
/// numbers its step ("[n/N]"), and where `marks` (one per step, or none at
/// all) name the chains that run side by side (chains.h), each line with
/// its chain's letter, and a closing line that says what they mean.
std::string numberedPlanText(const std::vector<PlannedStep>& plan, std::string_view root,
                             const std::vector<std::string>& marks);

/// One step as the plan shows it, paths below `root` relative to it:
///   "Befehl in <folder>: <program> <arguments>"
///   "Ordner neu: <path>"            "Ordner bleibt, weil vorhanden: <path>"
///   "Ordner nicht angelegt: <path> (<why>)"
///   "Datei neu: <path>"             "Datei ersetzt: <path>"
///   "Datei bleibt, weil vorhanden: <path>"
///   "Datei nicht geschrieben: <path> (<why>)"
///   "Datei bearbeitet: <path> (<what>)"
/// A conditional step has " (nur wenn <condition>)" before the colon; a
/// command also " (bearbeitet <file>)" where it changes a package.json that
/// is there, and " (<folder>/ ist schon da, ...)" where the folder its tool
/// lays down is there. A word of a command that is empty or holds a space or
/// a quote is quoted as a shell would read it.
std::string stepLine(const PlannedStep& step, std::string_view root);

/// `path` relative to `root` where it lies below it, else as it is.
std::string shownPath(std::string_view path, std::string_view root);

/// A word of a command as a shell would read it back: quoted only where it
/// has to be.
std::string shellWord(std::string_view word);

/// Whether `path` is `folder` or lies below it (both cleaned, relative).
bool inFolder(std::string_view path, std::string_view folder);

/// The package.json that an npm command changes, or nothing.
std::string npmManifest(const Command& command);
