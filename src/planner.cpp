#include "planner.h"

#include "disk.h"

namespace {

// What a file step would do at `path` as it is now.
StepAction fileAction(const std::string& path, StepAction whenThere) {
  return isMissing(path) ? StepAction::NewFile : whenThere;
}

StepAction folderAction(const std::string& path) {
  return isMissing(path) ? StepAction::MakeFolder : StepAction::KeepFolder;
}

// What the plan says an edit changes.
std::string_view editedEntry(ManifestEntry entry) {
  switch (entry) {
    case ManifestEntry::Proxy:
      return "proxy";
    case ManifestEntry::StartScript:
      return "scripts.start";
    case ManifestEntry::Port:
      break;
  }
  return "port";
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

// A plan shows no message: the run does.
void Planner::announce(std::string_view /*message*/) {}

bool Planner::runCommand(const Command& command, const Condition& when) {
  PlannedStep step;
  step.Action = StepAction::RunCommand;
  step.Path = command.Directory.empty() ? "." : command.Directory;
  step.Words.emplace_back(command.Program);
  step.Words.insert(step.Words.end(), command.Arguments.begin(), command.Arguments.end());
  step.ToolFolder = command.ToolFolder;
  step.ToolFolderThere = !command.ToolFolder.empty() && !isMissing(command.ToolFolder);
  step.Condition = std::string(when.Text);
  planned.push_back(std::move(step));
  return true;
}

void Planner::makeFoldersOrStop(const std::string& path, std::string_view /*failureMessage*/) {
  record(folderAction(path), path);
}

void Planner::makeFolderWhereMissing(const std::string& path, std::string_view /*failureMessage*/) {
  record(folderAction(path), path);
}

void Planner::replaceFileFromTemplate(const std::string& path, std::string_view /*templateText*/,
                                      std::span<const TemplateField> /*data*/, CallSite /*caller*/) {
  record(fileAction(path, StepAction::ReplaceFile), path);
}

void Planner::writeFileWhereMissing(const std::string& path, std::string_view /*content*/,
                                    std::string_view /*failureMessage*/, const Condition& when) {
  record(fileAction(path, StepAction::KeepFile), path, when);
}

void Planner::writeTemplateFileWhereMissing(const std::string& path, std::string_view /*templateText*/,
                                            std::span<const TemplateField> /*data*/,
                                            std::string_view /*failureMessage*/, const Condition& when) {
  record(fileAction(path, StepAction::KeepFile), path, when);
}

void Planner::editManifest(const std::string& path, const ManifestEdit& edit, CallSite /*caller*/) {
  record(StepAction::EditFile, path);
  planned.back().Detail = std::string(editedEntry(edit.Entry));
}

// The run meets the same failure and says it; the plan only lacks the steps
// that it leaves untaken.
void Planner::reportFailure(std::string_view /*message*/, const std::string& /*failure*/) {}

void Planner::record(StepAction action, const std::string& path, const Condition& when) {
  PlannedStep step;
  step.Action = action;
  step.Path = path;
  step.Condition = std::string(when.Text);
  planned.push_back(std::move(step));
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
    if (step.Action == StepAction::ReplaceFile) there.push_back(shown(step.Path, root));
    if (step.Action == StepAction::RunCommand && step.ToolFolderThere)
      there.push_back(shown(step.ToolFolder, root) + "/");
  }
  return there;
}
