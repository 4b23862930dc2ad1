#include "planner.h"

#include <algorithm>
#include <array>
#include <utility>

#include "console.h"
#include "disk.h"
#include "manifest.h"

namespace {

// Why a step does not do its work at a path that holds `seen`.
std::string whyNot(const PathSeen& seen) { return describe(seen, Wording::Plan); }

// What the plan calls each kind of step at a path that holds `seen`.
StepAction replaceAction(const PathSeen& seen) {
  if (seen.What == PathSeen::Kind::Missing) return StepAction::NewFile;
  if (seen.What == PathSeen::Kind::Unknown || seen.What == PathSeen::Kind::Folder) return StepAction::FileNotWritten;
  return StepAction::ReplaceFile;
}

StepAction whereMissingAction(const PathSeen& seen) {
  if (seen.What == PathSeen::Kind::Missing) return StepAction::NewFile;
  if (seen.What == PathSeen::Kind::Unknown || seen.What == PathSeen::Kind::Folder) return StepAction::FileNotWritten;
  return StepAction::KeepFile;
}

StepAction folderAction(const PathSeen& seen) {
  if (seen.What == PathSeen::Kind::Missing) return StepAction::MakeFolder;
  if (seen.What == PathSeen::Kind::Folder) return StepAction::KeepFolder;
  return StepAction::FolderNotMade;
}

// The plan of one step, with what is at its path now; `toolFolders` are the
// folders that the commands before it let their tools lay down.
PlannedStep planned(const Step& step, std::size_t index, std::string_view root,
                    const std::vector<std::string>& toolFolders) {
  PlannedStep plan;
  plan.Index = index;
  plan.Condition = step.If.Text;
  const auto inToolFolder = [&](const std::string& path) {
    const std::string relative = shownPath(cleanPath(path), root);
    return std::any_of(toolFolders.begin(), toolFolders.end(),
                       [&](const std::string& folder) { return inFolder(relative, folder); });
  };
  if (step.Kind == StepKind::RunCommand) {
    const Command& command = step.Run;
    plan.Action = StepAction::RunCommand;
    plan.Path = command.Directory.empty() ? "." : command.Directory;
    plan.InToolFolder = inToolFolder(plan.Path);
    plan.Words.push_back(command.Program);
    plan.Words.insert(plan.Words.end(), command.Arguments.begin(), command.Arguments.end());
    plan.ToolFolder = command.ToolFolder;
    plan.ToolFolderThere = !command.ToolFolder.empty() && lookAt(command.ToolFolder).there();
    plan.Edits = npmManifest(command);
    plan.EditsThere = !plan.Edits.empty() && lookAt(plan.Edits).there();
    return plan;
  }
  plan.Path = step.Path;
  plan.Seen = lookAt(step.Path);
  plan.InToolFolder = inToolFolder(step.Path);
  if (step.Kind == StepKind::MakeFolder) {
    plan.Action = folderAction(plan.Seen);
    if (plan.Action == StepAction::FolderNotMade) plan.Detail = whyNot(plan.Seen);
  } else if (step.Kind == StepKind::EditManifest) {
    plan.Action = StepAction::EditFile;
    plan.Detail = manifestEntryShown(step.Edit.Entry);
  } else if (step.Mode == WriteMode::kWhereMissing) {
    plan.Action = whereMissingAction(plan.Seen);
    if (plan.Action == StepAction::FileNotWritten) plan.Detail = whyNot(plan.Seen);
  } else {
    // What a conditional replace replaces, the tool makes first.
    plan.Action = step.If.Text.empty() ? replaceAction(plan.Seen) : StepAction::ReplaceFile;
    if (plan.Action == StepAction::FileNotWritten) plan.Detail = whyNot(plan.Seen);
  }
  return plan;
}

// Whether the plan shows a step of this kind: messages, questions and the
// failures a run learns on its way are the run's to say.
bool shown(StepKind kind) {
  return kind == StepKind::RunCommand || kind == StepKind::MakeFolder || kind == StepKind::WriteFile ||
         kind == StepKind::EditManifest;
}

// What the plan calls each action.
constexpr std::array<std::pair<StepAction, std::string_view>, 9> kActionTexts = {{
    {StepAction::RunCommand, "Befehl in"},
    {StepAction::MakeFolder, "Ordner neu"},
    {StepAction::KeepFolder, "Ordner bleibt, weil vorhanden"},
    {StepAction::FolderNotMade, "Ordner nicht angelegt"},
    {StepAction::NewFile, "Datei neu"},
    {StepAction::ReplaceFile, "Datei ersetzt"},
    {StepAction::KeepFile, "Datei bleibt, weil vorhanden"},
    {StepAction::FileNotWritten, "Datei nicht geschrieben"},
    {StepAction::EditFile, "Datei bearbeitet"},
}};

std::string_view actionText(StepAction action) {
  for (const auto& [each, text] : kActionTexts) {
    if (each == action) return text;
  }
  return {};
}

// " (<lead><what>)", where there is something to say.
void appendAside(std::string& text, std::string_view lead, std::string_view what) {
  if (what.empty()) return;
  text += " (";
  text += lead;
  text += what;
  text += ')';
}

}  // namespace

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

bool inFolder(std::string_view path, std::string_view folder) {
  return path == folder ||
         (path.size() > folder.size() && path.substr(0, folder.size()) == folder && path[folder.size()] == '/');
}

// "npm init" and "npm install" work on the package in the folder that
// --prefix names, or else in the folder they run in; another manager's init
// and add likewise, with its own word for the folder (package_manager.h).
std::string npmManifest(const Command& command) {
  if (command.Arguments.empty()) return {};
  const auto& words = command.Arguments;
  std::string_view folderWord;
  if (command.Program == "npm") {
    if (words.front() != "install" && words.front() != "init") return {};
    folderWord = "--prefix";
  } else if (command.Program == "pnpm" || command.Program == "bun") {
    if (words.front() != "add" && words.front() != "init") return {};
    folderWord = command.Program == "pnpm" ? "--dir" : "--cwd";
  } else if (command.Program == "yarn") {
    if (words.size() < 3 || words[0] != "--cwd" || words[2] != "add") return {};
    folderWord = "--cwd";
  } else {
    return {};
  }
  std::string folder = command.Directory.empty() ? "." : command.Directory;
  auto prefix = std::find(words.begin(), words.end(), folderWord);
  if (prefix != words.end() && std::next(prefix) != words.end()) folder = *std::next(prefix);
  return joinPath(folder, "package.json");
}

std::string shownPath(std::string_view path, std::string_view root) { return relativeTo(path, root); }

std::vector<PlannedStep> planSteps(const std::vector<Step>& steps, std::string_view root, std::size_t from) {
  const std::vector<StepOutcome> outcomes = assumedOutcomes(steps);
  std::vector<PlannedStep> plan;
  std::vector<std::string> toolFolders;  // of the commands so far
  for (std::size_t i = from; i < steps.size(); ++i) {
    if (outcomes[i] == StepOutcome::NotTaken || !shown(steps[i].Kind)) continue;
    PlannedStep& step = plan.emplace_back(planned(steps[i], i, root, toolFolders));
    if (!steps[i].Run.ToolFolder.empty()) toolFolders.push_back(cleanPath(steps[i].Run.ToolFolder));
    // The run stops there, with status 1, and takes no later step.
    if (step.Action == StepAction::FolderNotMade && steps[i].Grade == FailureGrade::Stops) {
      step.Detail += "; der Lauf hält hier an";
      break;
    }
  }
  return plan;
}

std::string stepLine(const PlannedStep& step, std::string_view root) {
  // Paths show control characters escaped, as every message of the program.
  std::string text(actionText(step.Action));
  if (step.Action == StepAction::RunCommand) {
    text += ' ';
    text += escapeControls(shownPath(step.Path, root));
  }
  appendAside(text, "nur wenn ", step.Condition);
  if (step.Action == StepAction::RunCommand) {
    if (step.EditsThere) appendAside(text, "bearbeitet ", escapeControls(shownPath(step.Edits, root)));
    if (step.ToolFolderThere) {
      appendAside(text, escapeControls(shownPath(cleanPath(step.ToolFolder), root)),
                  "/ ist schon da, das Werkzeug legt es nicht neu an");
    }
  }
  text += ": ";
  if (step.Action == StepAction::RunCommand) {
    for (std::size_t i = 0; i < step.Words.size(); ++i) {
      if (i > 0) text += ' ';
      text += shellWord(step.Words[i]);
    }
  } else {
    text += escapeControls(shownPath(step.Path, root));
  }
  appendAside(text, "", step.Detail);
  return text;
}

std::string planText(const std::vector<PlannedStep>& plan, std::string_view root) {
  std::string text;
  for (const PlannedStep& step : plan) {
    text += "  ";
    text += stepLine(step, root);
    text += '\n';
  }
  return text;
}

std::string numberedPlanText(const std::vector<PlannedStep>& plan, std::string_view root,
                             const std::vector<std::string>& marks) {
  std::size_t markWidth = 0;
  std::vector<std::string> letters;
  for (const std::string& mark : marks) {
    markWidth = std::max(markWidth, mark.size());
    if (!mark.empty() && std::find(letters.begin(), letters.end(), mark) == letters.end()) letters.push_back(mark);
  }
  const std::string total = std::to_string(plan.size());
  std::string text;
  for (std::size_t k = 0; k < plan.size(); ++k) {
    text += "  [";
    text += std::to_string(k + 1);
    text += '/';
    text += total;
    text += "] ";
    if (markWidth > 0) {
      const std::string& mark = k < marks.size() ? marks[k] : std::string();
      text += mark;
      text.append(markWidth - mark.size() + 1, ' ');
    }
    text += stepLine(plan[k], root);
    text += '\n';
  }
  if (letters.size() > 1) {
    text += "Die Schritte ";
    for (std::size_t i = 0; i < letters.size(); ++i) {
      if (i > 0) text += i + 1 == letters.size() ? " und " : ", ";
      text += letters[i];
    }
    text +=
        " laufen nebeneinander, jeder Buchstabe in seiner Reihenfolge; Dateien und Ordner entstehen in der "
        "Reihenfolge des Plans, die übrigen Schritte nach allen vor ihnen.\n";
  }
  return text;
}
