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

class Doer {
 public:
  Doer(const std::vector<Step>& steps, const RunRules& rules, RunOutcome& outcome)
      : steps(steps),
        rules(rules),
        outcome(outcome),
        keepsToPlan(rules.Policy == RunPolicy::KeepsToPlan),
        looksFirst(keepsToPlan || rules.Strict),
        plannedAt(steps.size(), nullptr) {
    for (const PlannedStep& step : rules.Plan) {
      if (step.Index && *step.Index < steps.size()) plannedAt[*step.Index] = &step;
    }
  }

  void takeUpTo(std::size_t until) {
    for (std::size_t i = outcome.Outcomes.size(); i < until && i < steps.size(); ++i) {
      outcome.Outcomes.push_back(outcome.Stopped ? StepOutcome::NotTaken : take(i, steps[i]));
    }
  }

 private:
  StepOutcome take(std::size_t index, const Step& step) {
    const bool readsOk = readsHold(step.If, outcome.Outcomes);
    const bool holds = readsOk && (!step.If.Holds || step.If.Holds());
    if (!holds && !step.If.Text.empty()) outcome.Untaken.emplace(step.If.Text);
    // A question whose chain was not taken is not asked.
    if (step.Kind == StepKind::Ask)
      return !readsOk ? StepOutcome::NotTaken : holds ? StepOutcome::Yes : StepOutcome::No;
    if (!holds) return StepOutcome::NotTaken;
    const PlannedStep* planned = plannedAt[index];
    switch (step.Kind) {
      case StepKind::Say:
        writeOut(step.Text);
        return StepOutcome::Yes;
      case StepKind::SayDone:
        if (!(keepsToPlan && outcome.SomethingFailed)) writeOut(step.Text);
        return StepOutcome::Yes;
      case StepKind::RunCommand:
        return runCommand(step.Run, planned);
      case StepKind::MakeFolder:
        return makeFolder(step, planned);
      case StepKind::WriteFile:
        if (step.Mode == WriteMode::kReplaced) return replaceFile(step, planned);
        if (isMissing(step.Path)) outcome.Missing.push_back(index);
        return writeWhereMissing(step, planned);
      case StepKind::EditManifest:
        return editManifest(step, planned);
      case StepKind::Ask:
        return StepOutcome::Yes;
      case StepKind::ReportFailure:
        reportFailure(step.Message, step.Text);
        return StepOutcome::Yes;
    }
    return StepOutcome::Yes;
  }

  StepOutcome runCommand(const Command& command, const PlannedStep* planned) {
    // Of the paths it names, the command takes those that are there by now.
    std::vector<std::string> arguments;
    for (std::size_t i = 0; i < command.Arguments.size(); ++i) {
      const bool path =
          std::find(command.PathsIfThere.begin(), command.PathsIfThere.end(), i) != command.PathsIfThere.end();
      if (path && isMissing(command.Directory.empty() ? command.Arguments[i]
                                                      : command.Directory + "/" + command.Arguments[i])) {
        continue;
      }
      arguments.push_back(command.Arguments[i]);
    }
    // The plan's line names the step only where the run takes its very words.
    if (planned != nullptr &&
        !std::equal(planned->Words.begin() + 1, planned->Words.end(), arguments.begin(), arguments.end())) {
      planned = nullptr;
    }
    const std::string what = stepText(planned, "Befehl " + command.Program);
    // The runner has said why by the time it returns.
    if (Failure failure = execCommand(command.Program, arguments, command.Directory, command.WithoutVariables)) {
      noteFailure(what, escapeControls(*failure), /*whyShown=*/false);
      return StepOutcome::No;
    }
    if (looksFirst && !command.Makes.empty() && !pathExists(command.Makes)) {
      const std::string why = escapeControls(shownPath(command.Makes, rules.Root)) + " wurde nicht angelegt";
      writeOut("Fehler beim Ausführen des Befehls " + command.Program + ": " + why + "\n");
      noteFailure(what, why, /*whyShown=*/true);
      return StepOutcome::No;
    }
    return StepOutcome::Yes;
  }

  StepOutcome makeFolder(const Step& step, const PlannedStep* planned) {
    if (step.Grade == FailureGrade::Stops) {
      if (auto failure = makeDirectories(step.Path)) reportAndStop(step.Message + *failure + "\n");
      return StepOutcome::Yes;
    }
    if (looksFirst) {
      if (keepsToPlan && planned == nullptr) return notTaken(planned, step.Path, "Nicht angelegt", kNotPlanned);
      const PathSeen now = decisive(planned, step.Path, /*folderStep=*/true);
      if (blocks(now, /*folderStep=*/true)) return notTaken(planned, step.Path, "Nicht angelegt", cannotLayDown(now));
    }
    return reportAndGoOn(planned, step.Path, step.Message, ::makeFolderWhereMissing(step.Path));
  }

  StepOutcome replaceFile(const Step& step, const PlannedStep* planned) {
    const std::string& path = step.Path;
    const std::vector<TemplateField> data = step.fields();
    if (keepsToPlan && (planned == nullptr || !planned->InToolFolder)) {
      if (planned == nullptr) return notTaken(planned, path, "Nicht geschrieben", kNotPlanned);
      if (planned->Action == StepAction::FileNotWritten) {
        return notTaken(planned, path, "Nicht geschrieben", cannotLayDown(planned->Seen));
      }
      const SeenReplacement done = replaceSeenFileFromTemplate(path, step.Text, data, planned->Seen, step.Caller);
      if (done == SeenReplacement::Appeared) return notTaken(planned, path, "Nicht geschrieben", kAppeared);
      if (done == SeenReplacement::Changed) {
        return notTaken(planned, path, "Nicht ersetzt",
                        lookAt(path).What == PathSeen::Kind::Missing ? kGone : kChanged);
      }
      return StepOutcome::Yes;
    }
    if (rules.Strict) {
      // What would end the run with a fatal failure is known before.
      const PathSeen now = lookAt(path);
      if (blocks(now, /*folderStep=*/false)) return notTaken(planned, path, "Nicht geschrieben", cannotLayDown(now));
    }
    ::replaceFileFromTemplate(path, step.Text, data, step.Caller);
    return StepOutcome::Yes;
  }

  // The writes "where missing": written where nothing is, a failure
  // reported and the run going on (the plain run), unless the run keeps to
  // its plan or stops at the first failure; then what the path holds now
  // decides first, and a file the plan saw missing that is there by the time
  // of the write is not written.
  StepOutcome writeWhereMissing(const Step& step, const PlannedStep* planned) {
    const std::string& path = step.Path;
    const auto write = [&](bool* kept) {
      if (!step.Rendered) return ::writeFileWhereMissing(path, step.Text, kept);
      return ::writeTemplateFileWhereMissing(path, step.Text, step.fields(), kept);
    };
    if (!looksFirst) return reportAndGoOn(planned, path, step.Message, write(nullptr));
    if (keepsToPlan && planned == nullptr) return notTaken(planned, path, "Nicht geschrieben", kNotPlanned);
    const PathSeen now = decisive(planned, path, /*folderStep=*/false);
    if (blocks(now, /*folderStep=*/false)) return notTaken(planned, path, "Nicht geschrieben", cannotLayDown(now));
    bool kept = false;
    Failure failure = write(&kept);
    if (failure) return reportAndGoOn(planned, path, step.Message, failure);
    if (kept && keepsToPlan && planned->Seen.What == PathSeen::Kind::Missing && !planned->InToolFolder) {
      return notTaken(planned, path, "Nicht geschrieben", kAppeared);
    }
    return StepOutcome::Yes;
  }

  StepOutcome editManifest(const Step& step, const PlannedStep* planned) {
    const std::string& path = step.Path;
    // Where the tool made no app, there is nothing to edit; the run goes on.
    if (looksFirst && lookAt(path).What == PathSeen::Kind::Missing) {
      return notTaken(planned, path, "Nicht bearbeitet", kMissing);
    }
    editPackageJSON(path, step.Edit, step.Caller);
    return StepOutcome::Yes;
  }

  void reportFailure(std::string_view message, const std::string& failure) {
    reportIfFailed(message, failure);
    std::string_view what = message;
    while (!what.empty() && (what.back() == ' ' || what.back() == ':')) what.remove_suffix(1);
    noteFailure(std::string(what), escapeControls(failure), /*whyShown=*/false);
  }

  // What decides whether a step "where missing" can lay anything down at
  // `path`: what the plan saw, where the run keeps to a plan that said it
  // cannot; else what is there now.
  [[nodiscard]] PathSeen decisive(const PlannedStep* planned, const std::string& path, bool folderStep) const {
    if (keepsToPlan && planned != nullptr && blocks(planned->Seen, folderStep)) return planned->Seen;
    return lookAt(path);
  }

  // Writes `message` and the failure's text when there is a failure.
  StepOutcome reportAndGoOn(const PlannedStep* planned, const std::string& path, std::string_view message,
                            const Failure& failure) {
    if (!failure) return StepOutcome::Yes;
    reportIfFailed(message, failure);
    noteFailure(stepText(planned, escapeControls(shownPath(path, rules.Root))), escapeControls(*failure),
                /*whyShown=*/false);
    return StepOutcome::No;
  }

  // A step the run does not take, and why: one line, or with --strict the
  // line that ends the run.
  StepOutcome notTaken(const PlannedStep* planned, const std::string& path, std::string_view verb,
                       std::string_view why) {
    std::string reason = escapeControls(shownPath(path, rules.Root));
    reason += ' ';
    reason += why;
    if (!rules.Strict) writeOut(std::string(verb) + ": " + reason + ".\n");
    noteFailure(stepText(planned, escapeControls(shownPath(path, rules.Root))), reason, /*whyShown=*/true);
    return StepOutcome::No;
  }

  // The step as the plan shows it, or where the plan has none, `otherwise`.
  [[nodiscard]] std::string stepText(const PlannedStep* planned, std::string_view otherwise) const {
    return planned != nullptr ? stepLine(*planned, rules.Root) : std::string(otherwise);
  }

  // Every failure that the run goes on after comes here, once it is said:
  // `what` is the step, `why` what went wrong. With --strict it is the last
  // thing the run does, and its last line names the step in quotation
  // marks, with `why` where `whyShown` (the line before has not said it).
  void noteFailure(const std::string& what, const std::string& why, bool whyShown) {
    outcome.SomethingFailed = true;
    outcome.Failures.push_back({what, why});
    if (!rules.Strict) return;
    outcome.Stopped = true;
    std::string line = "„" + what + "“";
    line += whyShown ? ": " + why : std::string(" ist fehlgeschlagen");
    writeOut(line + "; mit --strict wird nichts Weiteres ausgeführt oder geschrieben. Abbruch.\n");
  }

  const std::vector<Step>& steps;
  const RunRules& rules;
  RunOutcome& outcome;
  const bool keepsToPlan;  // every write holds to what the plan saw, and failures are told
  const bool looksFirst;   // ... or --strict: a write looks at its path first, outcomes count at their word
  std::vector<const PlannedStep*> plannedAt;  // by the step's place
};

}  // namespace

void doSteps(const std::vector<Step>& steps, const RunRules& rules, RunOutcome& run, std::size_t until) {
  Doer(steps, rules, run).takeUpTo(until);
}

RunOutcome doSteps(const std::vector<Step>& steps, const RunRules& rules) {
  RunOutcome run;
  doSteps(steps, rules, run, steps.size());
  return run;
}
