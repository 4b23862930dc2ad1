#include "doer.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "chains.h"
#include "child_group.h"
#include "console.h"
#include "disk.h"
#include "exec.h"
#include "manifest.h"
#include "path_seen.h"
#include "paths.h"
#include "signals.h"
#include "step_words.h"
#include "terminal.h"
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
        plannedAt(steps.size(), nullptr),
        numberOf(steps.size(), 0) {
    for (std::size_t k = 0; k < rules.Plan.size(); ++k) {
      const PlannedStep& step = rules.Plan[k];
      if (step.Index && *step.Index < steps.size()) {
        plannedAt[*step.Index] = &step;
        numberOf[*step.Index] = static_cast<int>(k + 1);
      }
    }
  }

  void takeUpTo(std::size_t until) {
    if (rules.Display != nullptr) {
      takeSideBySide(std::min(until, steps.size()));
      return;
    }
    for (std::size_t i = outcome.Outcomes.size(); i < until && i < steps.size(); ++i) {
      outcome.Outcomes.push_back(outcome.Stopped ? StepOutcome::NotTaken : take(i, steps[i]));
    }
  }

 private:
  using Clock = std::chrono::steady_clock;

  // Where a step stands in a run that shows its progress.
  enum class Stage : std::uint8_t { Waiting, Running, Done };

  // The run with a progress display: the steps from where the run stands up
  // to `until`, each as soon as what it waits for has run (chains.h), the
  // commands captured and side by side, at most Jobs of them at once.
  void takeSideBySide(std::size_t until) {
    const std::size_t from = std::min(outcome.Outcomes.size(), until);
    const Chains chains = chainsOf(steps, from, until);
    outcome.Outcomes.resize(until, StepOutcome::NotTaken);
    firstFailure = outcome.Failures.size();
    failedAt.clear();
    // What each step waits for besides the steps it comes after: the one
    // before it in its chain, or, for a step of no chain (and for every
    // step when one command runs at a time), all before it; and a step that
    // writes or says something the one before it that does.
    const std::size_t count = until - from;
    std::vector<std::optional<std::size_t>> before(count);
    std::vector<bool> afterAll(count, false);
    std::vector<std::optional<std::size_t>> lastOfChain(chains.Count);
    std::optional<std::size_t> lastInOrder;
    std::vector<std::optional<std::size_t>> orderBefore(count);
    for (std::size_t i = from; i < until; ++i) {
      const std::optional<std::size_t> chain = chains.Of[i - from];
      if (chain && rules.Jobs > 1) {
        before[i - from] = lastOfChain[*chain];
        lastOfChain[*chain] = i;
      } else {
        afterAll[i - from] = true;
      }
      if (keepsListOrder(steps[i].Kind)) {
        orderBefore[i - from] = lastInOrder;
        lastInOrder = i;
      }
    }
    stage.assign(count, Stage::Waiting);
    base = from;
    std::size_t allDoneBelow = from;  // every step before it is done
    const auto done = [&](std::optional<std::size_t> step) { return !step || stage[*step - from] == Stage::Done; };
    const auto ready = [&](std::size_t i) {
      const Step& step = steps[i];
      if (afterAll[i - from] && allDoneBelow < i) return false;
      if (!done(before[i - from]) || !done(orderBefore[i - from])) return false;
      for (std::size_t after : step.After) {
        if (after >= from && after < i && !done(after)) return false;
      }
      if (step.If.Reads && *step.If.Reads >= from && !done(*step.If.Reads)) return false;
      return step.Kind != StepKind::RunCommand || group->running() < rules.Jobs;
    };

    ChildGroup children([this](int id, std::string_view line) { toolLine(static_cast<std::size_t>(id), line); });
    group = &children;
    for (;;) {
      // Every step that can go now, until none can: one that ends at once
      // may let others go.
      for (bool moved = true; moved;) {
        moved = false;
        for (std::size_t i = allDoneBelow; i < until; ++i) {
          if (stage[i - from] != Stage::Waiting) continue;
          const bool stopping = outcome.Stopped || stopSignalPassedOn() != 0;
          if (!stopping && !ready(i)) continue;
          moved = true;
          if (stopping) {
            stage[i - from] = Stage::Done;
          } else {
            begin(i);
          }
          while (allDoneBelow < until && stage[allDoneBelow - from] == Stage::Done) ++allDoneBelow;
        }
      }
      if (children.running() == 0) break;
      std::vector<ChildEnd> ends = children.wait(rules.Display->untilTick(Clock::now()));
      if (windowResized()) rules.Display->resized(terminalWidth(1), Clock::now());
      for (ChildEnd& end : ends) {
        const auto i = static_cast<std::size_t>(end.id);
        ended(i, end);
        stage[i - from] = Stage::Done;
      }
      while (allDoneBelow < until && stage[allDoneBelow - from] == Stage::Done) ++allDoneBelow;
      rules.Display->tick(Clock::now());
    }
    group = nullptr;
    rules.Display->flush(Clock::now());
  }

  // Step `i` of a run with a display: a command starts, every other step
  // is taken at once.
  void begin(std::size_t i) {
    const Step& step = steps[i];
    const std::size_t failuresBefore = outcome.Failures.size();
    failingStep = i;
    if (step.Kind == StepKind::RunCommand) {
      if (whenHolds(step)) {
        start(i, step.Run, plannedAt[i]);
      } else {
        stage[i - base] = Stage::Done;
      }
      return;
    }
    const StepOutcome result = take(i, step);
    outcome.Outcomes[i] = result;
    stage[i - base] = Stage::Done;
    if (numberOf[i] != 0 && result != StepOutcome::NotTaken) {
      Failure failure;
      if (outcome.Failures.size() > failuresBefore) failure = outcome.Failures.back().Reason;
      rules.Display->instant(numberOf[i], static_cast<int>(rules.Plan.size()), words(i), failure, Clock::now());
    }
    if (outcome.Stopped) group->stopAll();
  }

  // The words that the display shows for step `i`.
  [[nodiscard]] std::string words(std::size_t i) const {
    if (plannedAt[i] != nullptr) return progressWords(*plannedAt[i], rules.Root);
    if (steps[i].Kind == StepKind::RunCommand) return "Befehl " + steps[i].Run.Program;
    return escapeControls(shownPath(steps[i].Path, rules.Root));
  }

  // Whether the step's When holds, noting a condition that does not.
  bool whenHolds(const Step& step) {
    const bool ok = readsHold(step.If, outcome.Outcomes) && (!step.If.Holds || step.If.Holds());
    if (!ok && !step.If.Text.empty()) outcome.Untaken.emplace(step.If.Text);
    return ok;
  }

  // The arguments that a command takes, and the plan's step where the run
  // takes its very words.
  std::vector<std::string> argumentsOf(const Command& command, const PlannedStep*& planned) const {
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
    return arguments;
  }

  void start(std::size_t i, const Command& command, const PlannedStep* planned) {
    const std::vector<std::string> arguments = argumentsOf(command, planned);
    commandPlanned.resize(steps.size(), nullptr);
    commandPlanned[i] = planned;
    rules.Display->started(static_cast<int>(i), numberOf[i], static_cast<int>(rules.Plan.size()), words(i),
                           Clock::now());
    stage[i - base] = Stage::Running;
    if (Failure failure = group->start(static_cast<int>(i), command.Program, arguments, command.Directory,
                                       command.WithoutVariables)) {
      ChildEnd end{.id = static_cast<int>(i), .failure = std::move(failure), .stopped = false, .output = {}};
      ended(i, end);
      stage[i - base] = Stage::Done;
    }
  }

  void toolLine(std::size_t i, std::string_view line) {
    const std::string& advice = steps[i].Run.AdviceFrom;
    if (!rules.Verbose && !advice.empty()) {
      adviceBegun.resize(steps.size(), false);
      if (shownToolLine(line).starts_with(advice)) adviceBegun[i] = true;
      if (adviceBegun[i]) return;
    }
    rules.Display->toolLine(static_cast<int>(i), line, Clock::now());
  }

  // The end of the command of step `i`.
  void ended(std::size_t i, ChildEnd& end) {
    const Command& command = steps[i].Run;
    const PlannedStep* planned = commandPlanned[i];
    failingStep = i;
    if (end.stopped) {
      rules.Display->stopped(end.id, Clock::now());
      outcome.Outcomes[i] = StepOutcome::NotTaken;
      return;
    }
    const std::string what = stepText(planned, "Befehl " + command.Program);
    Failure failure = std::move(end.failure);
    bool whyShown = false;
    if (!failure && looksFirst && !command.Makes.empty() && !pathExists(command.Makes)) {
      failure = escapeControls(shownPath(command.Makes, rules.Root)) + " wurde nicht angelegt";
      whyShown = true;
    }
    rules.Display->finished(end.id, failure, end.output, Clock::now());
    if (!failure) {
      outcome.Outcomes[i] = StepOutcome::Yes;
      return;
    }
    writeOut("Fehler beim Ausführen des Befehls " + command.Program + ": " + escapeControls(*failure) + "\n");
    noteFailure(what, whyShown ? *failure : escapeControls(*failure), whyShown);
    outcome.Outcomes[i] = StepOutcome::No;
    if (outcome.Stopped) group->stopAll();
  }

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
    const std::vector<std::string> arguments = argumentsOf(command, planned);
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
    if (group != nullptr) {
      // Side by side, failures come as the commands end; the account
      // names them in the order of the list all the same.
      const auto place = std::upper_bound(failedAt.begin(), failedAt.end(), failingStep);
      const auto offset = place - failedAt.begin();
      failedAt.insert(place, failingStep);
      outcome.Failures.insert(outcome.Failures.begin() + static_cast<std::ptrdiff_t>(firstFailure) + offset,
                              {what, why});
    } else {
      outcome.Failures.push_back({what, why});
    }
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
  std::vector<int> numberOf;                  // ... its number in the plan, from 1; 0 for none
  // The run with a display, while it takes its steps.
  ChildGroup* group = nullptr;
  std::vector<Stage> stage;                        // from `base` on
  std::size_t base = 0;                            // the first step of this part of the run
  std::vector<const PlannedStep*> commandPlanned;  // a running command's plan step, by its words
  std::size_t failingStep = 0;                     // the step whose failure comes next
  std::size_t firstFailure = 0;                    // the first failure of this part
  std::vector<std::size_t> failedAt;               // the step of each failure since, in order
  std::vector<bool> adviceBegun;                   // a tool's advice has begun: its lines are not shown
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
