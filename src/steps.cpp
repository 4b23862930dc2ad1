#include "steps.h"

#include "console.h"
#include "disk.h"
#include "exec.h"
#include "render.h"

namespace {

void record(Steps& steps, StepAction action, const std::string& path, const Condition& when = {}) {
  PlannedStep step;
  step.Action = action;
  step.Path = path;
  step.Condition = std::string(when.Text);
  steps.Plan.push_back(std::move(step));
}

Failure noted(Steps& steps, Failure failure) {
  if (failure) steps.SomethingFailed = true;
  return failure;
}

std::string shown(std::string_view path, std::string_view root) {
  if (!root.empty() && path.size() > root.size() && path.substr(0, root.size()) == root && path[root.size()] == '/') {
    path.remove_prefix(root.size() + 1);
  }
  return std::string(path);
}

// A word as a shell would read it back: quoted only where it has to be.
std::string shellWord(std::string_view word) {
  bool plain = !word.empty();
  for (char c : word) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\'' || c == '"' || c == '\\') plain = false;
  }
  if (plain) return std::string(word);
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

std::string_view actionText(StepAction action) {
  switch (action) {
    case StepAction::RunCommand:
      return "Befehl in";
    case StepAction::MakeFolder:
      return "Ordner neu";
    case StepAction::KeepFolder:
      return "Ordner bleibt, weil vorhanden";
    case StepAction::NewFile:
      return "Datei neu";
    case StepAction::ReplaceFile:
      return "Datei ersetzt";
    case StepAction::KeepFile:
      return "Datei bleibt, weil vorhanden";
    case StepAction::EditFile:
      break;
  }
  return "Datei bearbeitet";
}

}  // namespace

void announce(const Steps& steps, std::string_view message) {
  if (!steps.DryRun) writeOut(message);
}

bool runCommand(Steps& steps, const Command& command, const Condition& when) {
  if (steps.DryRun) {
    PlannedStep step;
    step.Action = StepAction::RunCommand;
    step.Path = command.Directory.empty() ? "." : command.Directory;
    step.Words.emplace_back(command.Program);
    step.Words.insert(step.Words.end(), command.Arguments.begin(), command.Arguments.end());
    step.ToolFolder = command.ToolFolder;
    step.ToolFolderThere = !command.ToolFolder.empty() && !isMissing(command.ToolFolder);
    step.Condition = std::string(when.Text);
    steps.Plan.push_back(std::move(step));
    return true;
  }
  if (!when.Holds) return false;
  const bool succeeded = execCommand(command.Program, command.Arguments, command.Directory);
  if (!succeeded) steps.SomethingFailed = true;
  return succeeded;
}

void makeFoldersOrStop(Steps& steps, const std::string& path, std::string_view failureMessage) {
  if (steps.DryRun) {
    record(steps, isMissing(path) ? StepAction::MakeFolder : StepAction::KeepFolder, path);
    return;
  }
  if (auto failure = makeDirectories(path)) reportAndStop(std::string(failureMessage) + *failure + "\n");
}

Failure makeFolderWhereMissing(Steps& steps, const std::string& path) {
  if (steps.DryRun) {
    record(steps, isMissing(path) ? StepAction::MakeFolder : StepAction::KeepFolder, path);
    return std::nullopt;
  }
  return noted(steps, createDirIfNotExists(path));
}

void replaceFileFromTemplate(Steps& steps, const std::string& path, std::string_view templateText,
                             std::span<const TemplateField> data, const Condition& when, CallSite caller) {
  if (steps.DryRun) {
    // A conditional replace is of what the tool makes first.
    const bool there = !when.Text.empty() || !isMissing(path);
    record(steps, there ? StepAction::ReplaceFile : StepAction::NewFile, path, when);
    return;
  }
  if (!when.Holds) return;
  generateFileFromTemplate(path, templateText, data, caller);
}

Failure writeFileWhereMissing(Steps& steps, const std::string& path, std::string_view content, const Condition& when) {
  if (steps.DryRun) {
    record(steps, isMissing(path) ? StepAction::NewFile : StepAction::KeepFile, path, when);
    return std::nullopt;
  }
  if (!when.Holds) return std::nullopt;
  return noted(steps, writeFileIfNotExists(path, content));
}

Failure writeTemplateFileWhereMissing(Steps& steps, const std::string& path, std::string_view templateText,
                                      std::span<const TemplateField> data, const Condition& when) {
  if (steps.DryRun) {
    record(steps, isMissing(path) ? StepAction::NewFile : StepAction::KeepFile, path, when);
    return std::nullopt;
  }
  if (!when.Holds) return std::nullopt;
  return noted(steps, writeTemplateFileIfNotExists(path, templateText, data));
}

bool editNow(Steps& steps, const std::string& path, std::string_view what) {
  if (!steps.DryRun) return true;
  record(steps, StepAction::EditFile, path);
  steps.Plan.back().Detail = std::string(what);
  return false;
}

std::string planText(const std::vector<PlannedStep>& plan, std::string_view root) {
  std::string text;
  for (const PlannedStep& step : plan) {
    text += "  ";
    text += actionText(step.Action);
    if (step.Action == StepAction::RunCommand) {
      text += ' ';
      text += shown(step.Path, root);
    }
    if (!step.Condition.empty()) {
      text += " (nur wenn ";
      text += step.Condition;
      text += ')';
    }
    text += ": ";
    if (step.Action == StepAction::RunCommand) {
      for (std::size_t i = 0; i < step.Words.size(); ++i) {
        if (i > 0) text += ' ';
        text += shellWord(step.Words[i]);
      }
    } else {
      text += shown(step.Path, root);
    }
    if (!step.Detail.empty()) {
      text += " (";
      text += step.Detail;
      text += ')';
    }
    text += '\n';
  }
  return text;
}

std::vector<std::string> replacedByRun(const std::vector<PlannedStep>& plan, std::string_view root) {
  std::vector<std::string> there;
  for (const PlannedStep& step : plan) {
    // A conditional replace is of a file that the run's tool has just made
    // in a folder that was not there: the folder is the one to name.
    if (step.Action == StepAction::ReplaceFile && step.Condition.empty()) there.push_back(shown(step.Path, root));
    if (step.Action == StepAction::RunCommand && step.ToolFolderThere)
      there.push_back(shown(step.ToolFolder, root) + "/");
  }
  return there;
}
