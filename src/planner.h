#pragma once
/// The Planner: the steps (steps.h) recorded, not taken, and the plan's text.
///
/// Each step becomes one PlannedStep, with what the planner saw at its path
/// (a folder or file that is missing or there, a tool's folder that is there
/// already); nothing is run, made or written, and no message is shown. The
/// replace guard reads from the plan what a run would replace.

#include <span>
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

class Planner final : public Steps {
 public:
  /// The steps recorded so far, in order.
  [[nodiscard]] const std::vector<PlannedStep>& plan() const { return planned; }

  void announce(std::string_view message) override;
  bool runCommand(const Command& command, const Condition& when) override;
  void makeFoldersOrStop(const std::string& path, std::string_view failureMessage) override;
  void makeFolderWhereMissing(const std::string& path, std::string_view failureMessage) override;
  void replaceFileFromTemplate(const std::string& path, std::string_view templateText,
                               std::span<const TemplateField> data, CallSite caller) override;
  void writeFileWhereMissing(const std::string& path, std::string_view content, std::string_view failureMessage,
                             const Condition& when) override;
  void writeTemplateFileWhereMissing(const std::string& path, std::string_view templateText,
                                     std::span<const TemplateField> data, std::string_view failureMessage,
                                     const Condition& when) override;
  void editManifest(const std::string& path, const ManifestEdit& edit, CallSite caller) override;
  void reportFailure(std::string_view message, const std::string& failure) override;

 private:
  void record(StepAction action, const std::string& path, const Condition& when = {});

  std::vector<PlannedStep> planned;
};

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
/// replaces whole, and each folder that a tool lays down itself, relative
/// to `root`, in the plan's order.
std::vector<std::string> replacedByRun(const std::vector<PlannedStep>& plan, std::string_view root);
