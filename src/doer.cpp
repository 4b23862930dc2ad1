#include "doer.h"

#include <algorithm>
#include <string>

#include "console.h"
#include "disk.h"
#include "exec.h"
#include "manifest.h"
#include "path_seen.h"
#include "paths.h"
#include "writers.h"

namespace {

// Why a step is not taken, said after its path.
constexpr std::string_view kAppeared = "ist seit dem Plan entstanden und bleibt, wie es ist";
constexpr std::string_view kChanged = "hat sich seit dem Plan geändert und bleibt, wie es ist";
constexpr std::string_view kGone = "ist seit dem Plan verschwunden";
constexpr std::string_view kNotPlanned = "steht so nicht im Plan";
constexpr std::string_view kMissing = "fehlt";

// Why nothing is laid down at a path that holds `now`, which blocks it.
std::string cannotLayDown(const PathSeen& now) { return describe(now, Wording::Run); }

// Whether a file or folder step cannot lay anything down at a path that
// holds `now`: what the run can only fail at, or finds in the way.
bool blocks(const PathSeen& now, bool folderStep) {
  if (now.What == PathSeen::Kind::Unknown) return true;
  return folderStep ? now.What == PathSeen::Kind::File || now.What == PathSeen::Kind::Other
                    : now.What == PathSeen::Kind::Folder;
}

class Doer final : public Steps {
 public:
  explicit Doer(const RunRules& rules) : rules(rules) {}

  RunOutcome outcome;

  void announce(std::string_view message) override {
    if (!outcome.Stopped) writeOut(message);
  }

  void announceDone(std::string_view message) override {
    if (outcome.Stopped || (rules.TellsFailures && outcome.SomethingFailed)) return;
    writeOut(message);
  }

  bool runCommand(const Command& command, const Condition& when) override {
    const PlannedStep* step = plannedCommand(command);
    if (outcome.Stopped || !when.Holds) return false;
    const std::string what = stepText(step, "Befehl " + std::string(command.Program));
    // The runner has said why by the time it returns.
    if (Failure failure =
            execCommand(command.Program, command.Arguments, command.Directory, command.WithoutVariables)) {
      noteFailure(what, escapeControls(*failure), /*whyShown=*/false);
      return false;
    }
    if (takesOutcomesAtTheirWord() && !command.Makes.empty() && !pathExists(command.Makes)) {
      const std::string why = escapeControls(shownPath(command.Makes, rules.Root)) + " wurde nicht angelegt";
      writeOut("Fehler beim Ausführen des Befehls " + std::string(command.Program) + ": " + why + "\n");
      noteFailure(what, why, /*whyShown=*/true);
      return false;
    }
    return true;
  }

  void makeFoldersOrStop(const std::string& path, std::string_view failureMessage) override {
    planned(path);
    if (outcome.Stopped) return;
    if (auto failure = makeDirectories(path)) reportAndStop(std::string(failureMessage) + *failure + "\n");
  }

  void makeFolderWhereMissing(const std::string& path, std::string_view failureMessage) override {
    const PlannedStep* step = planned(path);
    if (outcome.Stopped) return;
    if (rules.KeepToPlan || rules.StopAtFirstFailure) {
      if (rules.KeepToPlan && step == nullptr) return notTaken(step, path, "Nicht angelegt", kNotPlanned);
      const PathSeen now = decisive(step, path, /*folderStep=*/true);
      if (blocks(now, /*folderStep=*/true)) {
        return notTaken(step, path, "Nicht angelegt", cannotLayDown(now));
      }
    }
    reportAndGoOn(step, path, failureMessage, ::makeFolderWhereMissing(path));
  }

  void replaceFileFromTemplate(const std::string& path, std::string_view templateText,
                               std::span<const TemplateField> data, const Condition& when, CallSite caller) override {
    if (!when.Holds) return;
    const PlannedStep* step = planned(path);
    if (outcome.Stopped) return;
    if (rules.KeepToPlan && (step == nullptr || !step->InToolFolder)) {
      if (step == nullptr) return notTaken(step, path, "Nicht geschrieben", kNotPlanned);
      if (step->Action == StepAction::FileNotWritten) {
        return notTaken(step, path, "Nicht geschrieben", cannotLayDown(step->Seen));
      }
      const SeenReplacement done = replaceSeenFileFromTemplate(path, templateText, data, step->Seen, caller);
      if (done == SeenReplacement::Appeared) notTaken(step, path, "Nicht geschrieben", kAppeared);
      if (done == SeenReplacement::Changed) {
        notTaken(step, path, "Nicht ersetzt", lookAt(path).What == PathSeen::Kind::Missing ? kGone : kChanged);
      }
      return;
    }
    if (rules.StopAtFirstFailure) {
      // What would end the run with a fatal failure is known before.
      const PathSeen now = lookAt(path);
      if (blocks(now, /*folderStep=*/false)) {
        return notTaken(step, path, "Nicht geschrieben", cannotLayDown(now));
      }
    }
    ::replaceFileFromTemplate(path, templateText, data, caller);
  }

  void writeFileWhereMissing(const std::string& path, std::string_view content, std::string_view failureMessage,
                             const Condition& when) override {
    const PlannedStep* step = planned(path);
    if (outcome.Stopped || !when.Holds) return;
    writeWhereMissing(step, path, failureMessage,
                      [&](bool* kept) { return ::writeFileWhereMissing(path, content, kept); });
  }

  void writeTemplateFileWhereMissing(const std::string& path, std::string_view templateText,
                                     std::span<const TemplateField> data, std::string_view failureMessage,
                                     const Condition& when) override {
    const PlannedStep* step = planned(path);
    if (outcome.Stopped || !when.Holds) return;
    writeWhereMissing(step, path, failureMessage,
                      [&](bool* kept) { return ::writeTemplateFileWhereMissing(path, templateText, data, kept); });
  }

  void editManifest(const std::string& path, const ManifestEdit& edit, CallSite caller) override {
    const PlannedStep* step = planned(path);
    if (outcome.Stopped) return;
    // Where the tool made no app, there is nothing to edit; the run goes on.
    if (takesOutcomesAtTheirWord() && lookAt(path).What == PathSeen::Kind::Missing) {
      return notTaken(step, path, "Nicht bearbeitet", kMissing);
    }
    editPackageJSON(path, edit, caller);
  }

  // A question the run asks on its way runs a command of its own: after a
  // stop, nothing runs, and the steps that follow take the plan's answer.
  bool ask(std::string_view /*question*/, const std::function<bool()>& answer, bool assumed) override {
    if (outcome.Stopped) return assumed;
    return answer();
  }

  void reportFailure(std::string_view message, const std::string& failure) override {
    if (outcome.Stopped) return;
    reportIfFailed(message, failure);
    std::string_view what = message;
    while (!what.empty() && (what.back() == ' ' || what.back() == ':')) what.remove_suffix(1);
    noteFailure(std::string(what), escapeControls(failure), /*whyShown=*/false);
  }

 private:
  // The planned step of the step being taken: the next one of the plan at
  // `path` from where the walk stands, or none.
  const PlannedStep* planned(const std::string& path) {
    return advanceTo(
        [&](const PlannedStep& step) { return step.Action != StepAction::RunCommand && step.Path == path; });
  }

  const PlannedStep* plannedCommand(const Command& command) {
    return advanceTo([&](const PlannedStep& step) {
      return step.Action == StepAction::RunCommand && !step.Words.empty() && step.Words.front() == command.Program &&
             std::equal(step.Words.begin() + 1, step.Words.end(), command.Arguments.begin(), command.Arguments.end());
    });
  }

  template <typename Matches>
  const PlannedStep* advanceTo(Matches matches) {
    auto found = std::find_if(rules.Plan.begin() + static_cast<std::ptrdiff_t>(next), rules.Plan.end(), matches);
    if (found == rules.Plan.end()) return nullptr;
    next = static_cast<std::size_t>(found - rules.Plan.begin()) + 1;
    return &*found;
  }

  // What decides whether a step "where missing" can lay anything down at
  // `path`: what the plan saw, where the run keeps to a plan that said it
  // cannot; else what is there now.
  [[nodiscard]] PathSeen decisive(const PlannedStep* step, const std::string& path, bool folderStep) const {
    if (rules.KeepToPlan && step != nullptr && blocks(step->Seen, folderStep)) return step->Seen;
    return lookAt(path);
  }

  // The three writes "where missing": written where nothing is, a failure
  // reported and the run going on (a run without answer options), unless
  // the run keeps to its plan or stops at the first failure; then what the
  // path holds now decides first, and a file the plan saw missing that is
  // there by the time of the write is not written.
  template <typename Write>
  void writeWhereMissing(const PlannedStep* step, const std::string& path, std::string_view failureMessage,
                         Write write) {
    if (!rules.KeepToPlan && !rules.StopAtFirstFailure)
      return reportAndGoOn(step, path, failureMessage, write(nullptr));
    if (rules.KeepToPlan && step == nullptr) return notTaken(step, path, "Nicht geschrieben", kNotPlanned);
    const PathSeen now = decisive(step, path, /*folderStep=*/false);
    if (blocks(now, /*folderStep=*/false)) {
      return notTaken(step, path, "Nicht geschrieben", cannotLayDown(now));
    }
    bool kept = false;
    Failure failure = write(&kept);
    if (failure) return reportAndGoOn(step, path, failureMessage, failure);
    if (kept && rules.KeepToPlan && step->Seen.What == PathSeen::Kind::Missing && !step->InToolFolder) {
      notTaken(step, path, "Nicht geschrieben", kAppeared);
    }
  }

  // Writes `message` and the failure's text when there is a failure.
  void reportAndGoOn(const PlannedStep* step, const std::string& path, std::string_view message,
                     const Failure& failure) {
    if (!failure) return;
    reportIfFailed(message, failure);
    noteFailure(stepText(step, escapeControls(shownPath(path, rules.Root))), escapeControls(*failure),
                /*whyShown=*/false);
  }

  // A step the run does not take, and why: one line, or with --strict the
  // line that ends the run.
  void notTaken(const PlannedStep* step, const std::string& path, std::string_view verb, std::string_view why) {
    std::string reason = escapeControls(shownPath(path, rules.Root));
    reason += ' ';
    reason += why;
    if (!rules.StopAtFirstFailure) writeOut(std::string(verb) + ": " + reason + ".\n");
    noteFailure(stepText(step, escapeControls(shownPath(path, rules.Root))), reason, /*whyShown=*/true);
  }

  // The step as the plan shows it, or where the plan has none, `otherwise`.
  [[nodiscard]] std::string stepText(const PlannedStep* step, std::string_view otherwise) const {
    return step != nullptr ? stepLine(*step, rules.Root) : std::string(otherwise);
  }

  // Whether the run counts what a step left as its outcome (see doer.h).
  [[nodiscard]] bool takesOutcomesAtTheirWord() const { return rules.TellsFailures || rules.StopAtFirstFailure; }

  // Every failure that the run goes on after comes here, once it is said:
  // `what` is the step, `why` what went wrong. With --strict it is the last
  // thing the run does, and its last line names the step in quotation
  // marks, with `why` where `whyShown` (the line before has not said it).
  void noteFailure(const std::string& what, const std::string& why, bool whyShown) {
    outcome.SomethingFailed = true;
    outcome.Failures.push_back({what, why});
    if (!rules.StopAtFirstFailure) return;
    outcome.Stopped = true;
    std::string line = "„" + what + "“";
    line += whyShown ? ": " + why : std::string(" ist fehlgeschlagen");
    writeOut(line + "; mit --strict wird nichts Weiteres ausgeführt oder geschrieben. Abbruch.\n");
  }

  const RunRules& rules;
  std::size_t next = 0;  // where the walk through the plan stands
};

}  // namespace

RunOutcome doSteps(const std::function<void(Steps&)>& generator, const RunRules& rules) {
  Doer doer(rules);
  generator(doer);
  return doer.outcome;
}
