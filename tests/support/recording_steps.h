#pragma once
/// A run of a list of steps (steps.h) for tests of the code that makes
/// them: it runs, makes and writes nothing, and writes down each step it
/// takes as one line, in order. A compiled-in text is named by its constant's name
/// (template_list.h), paths below `root` are shown relative to it, a step's
/// failure message and condition are shown, the condition with whether it
/// holds. A command succeeds unless its program is in `failingPrograms`,
/// and does only what `whenRun` does; a question is answered as `answers`
/// says, else as a plan assumes (or by its predicate, where asked to), and
/// never asked of the system otherwise.
///
/// Header only: it builds on the step's shape alone.

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "manifest.h"
#include "paths.h"
#include "steps.h"
#include "template_entry.h"

namespace support {

class RecordingSteps {
 public:
  explicit RecordingSteps(std::string root = {}, std::set<std::string, std::less<>> failingPrograms = {})
      : root(std::move(root)), failingPrograms(std::move(failingPrograms)) {}

  /// One line a step: "<step>: <what>[ (wenn <condition>: ja|nein)]".
  std::vector<std::string> taken;

  /// The answers to questions, by the question's text.
  std::map<std::string, bool, std::less<>> answers;

  /// Whether a question without an answer above asks its own predicate
  /// (one that looks at the disk) instead of taking the plan's answer.
  bool asksPredicates = false;

  /// Called with each command as it is recorded, to lay down what its tool
  /// would (a manifest, say).
  std::function<void(const Command&)> whenRun;

  /// Walks `steps` as a run would: a step whose When does not hold is left
  /// out, unless it has a condition's text, which its line shows, and it
  /// reads a step that was taken.
  void take(const std::vector<Step>& steps) {
    std::vector<StepOutcome> outcomes;
    outcomes.reserve(steps.size());
    for (const Step& step : steps) outcomes.push_back(takeOne(step, outcomes));
  }

 private:
  StepOutcome takeOne(const Step& step, const std::vector<StepOutcome>& outcomes) {
    const bool readsOk = readsHold(step.If, outcomes);
    if (step.Kind == StepKind::Ask) {
      if (!readsOk) return StepOutcome::NotTaken;
      const auto found = answers.find(step.Text);
      bool answer = step.Assumed;
      if (found != answers.end()) {
        answer = found->second;
      } else if (asksPredicates && step.If.Holds) {
        answer = step.If.Holds();
      }
      note("ask", step.Text + (answer ? ": ja" : ": nein"));
      return answer ? StepOutcome::Yes : StepOutcome::No;
    }
    const bool holds = readsOk && (!step.If.Holds || step.If.Holds());
    // A step whose chain was left untaken is not reached at all.
    const bool reached = !step.If.Reads || outcomes.at(*step.If.Reads) != StepOutcome::NotTaken;
    if (!holds && (step.If.Text.empty() || !reached)) return StepOutcome::NotTaken;
    switch (step.Kind) {
      case StepKind::Say:
        note("announce", step.Text);
        break;
      case StepKind::SayDone:
        note("announceDone", step.Text);
        break;
      case StepKind::RunCommand: {
        const Command& command = step.Run;
        std::string words = command.Directory.empty() ? "in .:" : "in " + shown(command.Directory) + ":";
        words += ' ';
        words += command.Program;
        // Of the paths it names, those that are there, as a run takes them.
        for (std::size_t i = 0; i < command.Arguments.size(); ++i) {
          const bool path =
              std::find(command.PathsIfThere.begin(), command.PathsIfThere.end(), i) != command.PathsIfThere.end();
          if (path && isMissing(command.Directory.empty() ? command.Arguments[i]
                                                          : command.Directory + "/" + command.Arguments[i])) {
            continue;
          }
          words += " " + command.Arguments[i];
        }
        if (!command.ToolFolder.empty()) words += " [lays down " + shown(command.ToolFolder) + "]";
        if (!command.Makes.empty()) words += " [makes " + shown(command.Makes) + "]";
        note("runCommand", words, step.If, holds);
        if (!holds) return StepOutcome::NotTaken;
        if (whenRun) whenRun(command);
        return failingPrograms.contains(command.Program) ? StepOutcome::No : StepOutcome::Yes;
      }
      case StepKind::MakeFolder:
        note(step.Grade == FailureGrade::Stops ? "makeFoldersOrStop" : "makeFolderWhereMissing",
             shown(step.Path) + " else " + step.Message);
        break;
      case StepKind::WriteFile:
        if (step.Mode == WriteMode::kReplaced) {
          note("replaceFileFromTemplate", shown(step.Path) + " from " + nameOf(step.Text), step.If, holds);
        } else {
          note(step.Rendered ? "writeTemplateFileWhereMissing" : "writeFileWhereMissing",
               shown(step.Path) + " from " + nameOf(step.Text) + " else " + step.Message, step.If, holds);
        }
        break;
      case StepKind::EditManifest: {
        std::string entry = manifestEntryShown(step.Edit.Entry);
        if (step.Edit.Entry == ManifestEntry::Proxy || step.Edit.Entry == ManifestEntry::Port) {
          entry += " " + std::to_string(step.Edit.Port);
        }
        note("editManifest", shown(step.Path) + " " + entry);
        break;
      }
      case StepKind::ReportFailure:
        note("reportFailure", step.Message + step.Text);
        break;
      case StepKind::Ask:
        break;
    }
    return holds ? StepOutcome::Yes : StepOutcome::NotTaken;
  }

  void note(std::string_view step, const std::string& what, const When& when = {}, bool holds = true) {
    std::string line = std::string(step) + ": " + what;
    if (!when.Text.empty()) line += " (wenn " + when.Text + (holds ? ": ja)" : ": nein)");
    taken.push_back(std::move(line));
  }
  [[nodiscard]] std::string shown(std::string_view path) const {
    if (!root.empty() && path.starts_with(root + "/")) path.remove_prefix(root.size() + 1);
    return std::string(path);
  }

  // The constant's name when the text is one of the program's (no two of
  // them are alike), else the text.
  static std::string nameOf(std::string_view text) {
    if (const Template* entry = templateWithText(text)) return std::string(entry->Name);
    return "\"" + std::string(text) + "\"";
  }

  std::string root;
  std::set<std::string, std::less<>> failingPrograms;
};

}  // namespace support
