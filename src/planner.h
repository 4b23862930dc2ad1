#pragma once
/// The planner: the steps (steps.h) recorded, not taken, and the plan's text.
///
/// Each step becomes one PlannedStep, with what the planner saw at its path
/// (a folder or file that is missing or there, a tool's folder that is there
/// already); nothing is run, made or written, and no message is shown. The
/// replace guard reads from the plan what a run would replace.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "steps.h"

enum class StepAction {
  RunCommand,   // a program runs in a folder
  MakeFolder,   // a folder is made, with its missing parents
  KeepFolder,   // the folder is there already and stays as it is
  NewFile,      // a file is written where nothing is
  ReplaceFile,  // a file that is there is replaced whole
  KeepFile,     // a file written only where missing is there and stays
  EditFile,     // a file that is there by then is edited
};

/// One step of the plan.
struct PlannedStep {
  StepAction Action = StepAction::RunCommand;
  std::string Path;                // the file or folder; for a command the folder it runs in
  std::vector<std::string> Words;  // a command: the program and its arguments
  std::string Detail;              // an edit: what it changes
  std::string ToolFolder;          // a command: the folder that the tool lays down itself
  bool ToolFolderThere = false;    // ... and it is there already
  std::string Condition;           // empty, or when the step is taken
};

/// Takes `generator`'s steps with the planner and gives them back in order.
std::vector<PlannedStep> planSteps(const std::function<void(Steps&)>& generator);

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
/// replaces whole (but what a tool has just made), and each folder that a
/// tool lays down itself, relative to `root`, in the plan's order.
std::vector<std::string> replacedByRun(const std::vector<PlannedStep>& plan, std::string_view root);
