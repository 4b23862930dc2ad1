#include "planner.h"

#include <array>
#include <utility>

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
  if (entry == ManifestEntry::Proxy) return "proxy";
  if (entry == ManifestEntry::StartScript) return "scripts.start";
  return "port";
}

// Each step recorded with what is at its path now; nothing is run, made or
// written, and nothing is said.
class Planner final : public Steps {
 public:
  std::vector<PlannedStep> planned;

  void announce(std::string_view /*message*/) override {}

  bool runCommand(const Command& command, const Condition& when) override {
    PlannedStep& step = record(StepAction::RunCommand, command.Directory.empty() ? "." : command.Directory, when);
    step.Words.emplace_back(command.Program);
    step.Words.insert(step.Words.end(), command.Arguments.begin(), command.Arguments.end());
    step.ToolFolder = command.ToolFolder;
    step.ToolFolderThere = !command.ToolFolder.empty() && !isMissing(command.ToolFolder);
    return true;
  }

  void makeFoldersOrStop(const std::string& path, std::string_view /*failureMessage*/) override {
    record(folderAction(path), path);
  }

  void makeFolderWhereMissing(const std::string& path, std::string_view /*failureMessage*/) override {
    record(folderAction(path), path);
  }

  void replaceFileFromTemplate(const std::string& path, std::string_view /*templateText*/,
                               std::span<const TemplateField> /*data*/, const Condition& when,
                               CallSite /*caller*/) override {
    // What a conditional replace replaces, the tool makes first.
    record(when.Text.empty() ? fileAction(path, StepAction::ReplaceFile) : StepAction::ReplaceFile, path, when);
  }

  void writeFileWhereMissing(const std::string& path, std::string_view /*content*/, std::string_view /*failureMessage*/,
                             const Condition& when) override {
    record(fileAction(path, StepAction::KeepFile), path, when);
  }

  void writeTemplateFileWhereMissing(const std::string& path, std::string_view /*templateText*/,
                                     std::span<const TemplateField> /*data*/, std::string_view /*failureMessage*/,
                                     const Condition& when) override {
    record(fileAction(path, StepAction::KeepFile), path, when);
  }

  void editManifest(const std::string& path, const ManifestEdit& edit, CallSite /*caller*/) override {
    record(StepAction::EditFile, path).Detail = editedEntry(edit.Entry);
  }

  bool ask(std::string_view /*question*/, const std::function<bool()>& /*answer*/, bool assumed) override {
    return assumed;
  }

  // The run meets the same failure and says it; the plan only lacks the
  // steps that it leaves untaken.
  void reportFailure(std::string_view /*message*/, const std::string& /*failure*/) override {}

 private:
  PlannedStep& record(StepAction action, const std::string& path, const Condition& when = {}) {
    PlannedStep& step = planned.emplace_back();
    step.Action = action;
    step.Path = path;
    step.Condition = when.Text;
    return step;
  }
};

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

// What the plan calls each action.
constexpr std::array<std::pair<StepAction, std::string_view>, 7> kActionTexts = {{
    {StepAction::RunCommand, "Befehl in"},
    {StepAction::MakeFolder, "Ordner neu"},
    {StepAction::KeepFolder, "Ordner bleibt, weil vorhanden"},
    {StepAction::NewFile, "Datei neu"},
    {StepAction::ReplaceFile, "Datei ersetzt"},
    {StepAction::KeepFile, "Datei bleibt, weil vorhanden"},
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

std::vector<PlannedStep> planSteps(const std::function<void(Steps&)>& generator) {
  Planner planner;
  generator(planner);
  return std::move(planner.planned);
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
    appendAside(text, "nur wenn ", step.Condition);
    text += ": ";
    if (step.Action == StepAction::RunCommand) {
      for (std::size_t i = 0; i < step.Words.size(); ++i) {
        if (i > 0) text += ' ';
        text += shellWord(step.Words[i]);
      }
    } else {
      text += shown(step.Path, root);
    }
    appendAside(text, "", step.Detail);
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
