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

// The package.json that an npm command changes, or nothing: "npm init" and
// "npm install" work on the package in the folder that --prefix names, or
// else in the folder they run in.
std::string npmManifest(const Command& command) {
  if (command.Program != "npm" || command.Arguments.empty()) return {};
  const std::string& verb = command.Arguments.front();
  if (verb != "install" && verb != "init") return {};
  std::string folder = command.Directory.empty() ? "." : command.Directory;
  auto prefix = std::find(command.Arguments.begin(), command.Arguments.end(), "--prefix");
  if (prefix != command.Arguments.end() && std::next(prefix) != command.Arguments.end()) folder = *std::next(prefix);
  return joinPath(folder, "package.json");
}

// Whether `path` is `folder` or lies below it.
bool inFolder(std::string_view path, std::string_view folder) {
  return path == folder ||
         (path.size() > folder.size() && path.substr(0, folder.size()) == folder && path[folder.size()] == '/');
}

// The root the plan's lines show paths below; where the working directory
// cannot be learned, every path is shown as it is.
std::string rootFolder() {
  std::string root;
  if (currentFolder(root)) root.clear();
  return root;
}

// Each step recorded with what is at its path now; nothing is run, made or
// written, and nothing is said.
class Planner final : public Steps {
 public:
  std::vector<PlannedStep> planned;

  Planner() : root(rootFolder()) {}

  void announce(std::string_view /*message*/) override {}
  void announceDone(std::string_view /*message*/) override {}

  bool runCommand(const Command& command, const Condition& when) override {
    PlannedStep& step = record(StepAction::RunCommand, command.Directory.empty() ? "." : command.Directory, when);
    step.Seen = {};
    step.Words.emplace_back(command.Program);
    step.Words.insert(step.Words.end(), command.Arguments.begin(), command.Arguments.end());
    step.ToolFolder = command.ToolFolder;
    step.ToolFolderThere = !command.ToolFolder.empty() && lookAt(command.ToolFolder).there();
    step.Edits = npmManifest(command);
    step.EditsThere = !step.Edits.empty() && lookAt(step.Edits).there();
    if (!command.ToolFolder.empty()) toolFolders.push_back(cleanPath(command.ToolFolder));
    return true;
  }

  void makeFoldersOrStop(const std::string& path, std::string_view /*failureMessage*/) override {
    PlannedStep& step = record(StepAction::MakeFolder, path);
    step.Action = folderAction(step.Seen);
    // The run stops there, with status 1, and takes no later step.
    if (step.Action == StepAction::FolderNotMade) {
      step.Detail = whyNot(step.Seen) + "; der Lauf hält hier an";
      stopsHere = true;
    }
  }

  void makeFolderWhereMissing(const std::string& path, std::string_view /*failureMessage*/) override {
    PlannedStep& step = record(StepAction::MakeFolder, path);
    step.Action = folderAction(step.Seen);
    if (step.Action == StepAction::FolderNotMade) step.Detail = whyNot(step.Seen);
  }

  void replaceFileFromTemplate(const std::string& path, std::string_view /*templateText*/,
                               std::span<const TemplateField> /*data*/, const Condition& when,
                               CallSite /*caller*/) override {
    PlannedStep& step = record(StepAction::ReplaceFile, path, when);
    // What a conditional replace replaces, the tool makes first.
    step.Action = when.Text.empty() ? replaceAction(step.Seen) : StepAction::ReplaceFile;
    if (step.Action == StepAction::FileNotWritten) step.Detail = whyNot(step.Seen);
  }

  void writeFileWhereMissing(const std::string& path, std::string_view /*content*/, std::string_view /*failureMessage*/,
                             const Condition& when) override {
    recordWhereMissing(path, when);
  }

  void writeTemplateFileWhereMissing(const std::string& path, std::string_view /*templateText*/,
                                     std::span<const TemplateField> /*data*/, std::string_view /*failureMessage*/,
                                     const Condition& when) override {
    recordWhereMissing(path, when);
  }

  void editManifest(const std::string& path, const ManifestEdit& edit, CallSite /*caller*/) override {
    record(StepAction::EditFile, path).Detail = manifestEntryShown(edit.Entry);
  }

  bool ask(std::string_view /*question*/, const std::function<bool()>& /*answer*/, bool assumed) override {
    return assumed;
  }

  // The run meets the same failure and says it; the plan only lacks the
  // steps that it leaves untaken.
  void reportFailure(std::string_view /*message*/, const std::string& /*failure*/) override {}

 private:
  // The steps after one at which the run stops are noted here, never shown.
  PlannedStep& record(StepAction action, const std::string& path, const Condition& when = {}) {
    PlannedStep& step = stopsHere ? untaken : planned.emplace_back();
    step = PlannedStep{};
    step.Action = action;
    step.Path = path;
    step.Condition = when.Text;
    step.Seen = lookAt(path);
    const std::string relative = shownPath(cleanPath(path), root);
    step.InToolFolder = std::any_of(toolFolders.begin(), toolFolders.end(),
                                    [&](const std::string& folder) { return inFolder(relative, folder); });
    return step;
  }

  void recordWhereMissing(const std::string& path, const Condition& when) {
    PlannedStep& step = record(StepAction::NewFile, path, when);
    step.Action = whereMissingAction(step.Seen);
    if (step.Action == StepAction::FileNotWritten) step.Detail = whyNot(step.Seen);
  }

  std::string root;
  std::vector<std::string> toolFolders;  // of the commands so far
  bool stopsHere = false;                // the run stops at the last step planned
  PlannedStep untaken;
};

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

// The words of a command up to the one that names `folder` or a path below
// it, or the first three, with "…" where more follow.
std::string commandInShort(const std::vector<std::string>& words, std::string_view folder) {
  std::size_t end = std::min<std::size_t>(words.size(), 3);
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (inFolder(cleanPath(words[i]), folder)) {
      end = i + 1;
      break;
    }
  }
  std::string text;
  for (std::size_t i = 0; i < end; ++i) {
    if (i > 0) text += ' ';
    text += shellWord(words[i]);
  }
  if (end < words.size()) text += " …";
  return text;
}

// The steps after `from` that change what is in `folder`, in short, each
// once. A conditional step is left out: its condition is the tool's work, and
// where the tool did not lay the folder down anew it does not hold.
std::vector<std::string> laterChanges(const std::vector<PlannedStep>& plan, std::size_t from, std::string_view folder,
                                      std::string_view root) {
  std::vector<std::string> changes;
  auto add = [&](std::string change) {
    if (std::find(changes.begin(), changes.end(), change) == changes.end()) changes.push_back(std::move(change));
  };
  for (std::size_t i = from + 1; i < plan.size(); ++i) {
    const PlannedStep& step = plan[i];
    if (!step.Condition.empty()) continue;
    const std::string path = shownPath(cleanPath(step.Path), root);
    if (step.Action == StepAction::RunCommand) {
      bool touches = inFolder(path, folder) || (!step.Edits.empty() && inFolder(cleanPath(step.Edits), folder));
      for (std::size_t w = 1; w < step.Words.size() && !touches; ++w)
        touches = inFolder(cleanPath(step.Words[w]), folder);
      if (touches) add(commandInShort(step.Words, folder));
    } else if (inFolder(path, folder) && step.Action != StepAction::KeepFolder && step.Action != StepAction::KeepFile &&
               step.Action != StepAction::FileNotWritten && step.Action != StepAction::FolderNotMade) {
      add(path + (step.Action == StepAction::EditFile     ? " (bearbeitet)"
                  : step.Action == StepAction::NewFile    ? " (neu)"
                  : step.Action == StepAction::MakeFolder ? "/ (neu)"
                                                          : " (ersetzt)"));
    }
  }
  return changes;
}

void addOnce(std::vector<std::string>& list, std::string path) {
  if (std::find(list.begin(), list.end(), path) == list.end()) list.push_back(std::move(path));
}

}  // namespace

std::string shownPath(std::string_view path, std::string_view root) { return relativeTo(path, root); }

std::vector<PlannedStep> planSteps(const std::function<void(Steps&)>& generator) {
  Planner planner;
  generator(planner);
  return std::move(planner.planned);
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

AlreadyThere alreadyThere(const std::vector<PlannedStep>& plan, std::string_view root) {
  AlreadyThere there;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    const PlannedStep& step = plan[i];
    // A conditional replace is of a file that the run's tool has just made
    // in a folder that was not there: the folder is the one to name.
    if (step.Action == StepAction::ReplaceFile && step.Condition.empty()) {
      addOnce(there.Replaced, shownPath(step.Path, root));
    }
    if (step.Action == StepAction::EditFile && step.Seen.there()) addOnce(there.Edited, shownPath(step.Path, root));
    if (step.Action != StepAction::RunCommand) continue;
    if (step.EditsThere) addOnce(there.Edited, shownPath(step.Edits, root));
    if (step.ToolFolderThere) {
      const std::string folder = shownPath(cleanPath(step.ToolFolder), root);
      std::string tool = step.Words.front();
      if (step.Words.size() > 1) tool += " " + step.Words[1];
      there.Folders.push_back({folder + "/", tool, laterChanges(plan, i, folder, root)});
    }
  }
  return there;
}
