// projektstart: asks what kind of Node.js/TypeScript project to lay down in
// the current directory, or takes the answers from the command line, then
// makes the list of that kind's steps: the planner gives its plan, and
// unless the plan is all that was asked for, the doer takes the same list. A run with answer options leaves the state
// file behind, from which "projektstart update" keeps the project current.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "chains.h"
#include "console.h"
#include "dialogue.h"
#include "disk.h"
#include "doer.h"
#include "exit_status.h"
#include "folder_lock.h"
#include "generators.h"
#include "git.h"
#include "guard.h"
#include "options.h"
#include "package_manager.h"
#include "paths.h"
#include "planner.h"
#include "progress.h"
#include "project_folder.h"
#include "rendering.h"
#include "run_summary.h"
#include "signals.h"
#include "state.h"
#include "steps.h"
#include "stopping.h"
#include "template_set.h"
#include "terminal.h"
#include "update.h"
#include "usage.h"

namespace {

[[noreturn]] void stopForUsage(const std::string& failure) {
  writeError(failure);
  writeError(kSeeHelp);
  exitAtOnce(ExitUsage);
}

// The project's steps, with the program's set of texts.
std::vector<Step> projectSteps(const Choice& choice, bool git) {
  switch (choice.Kind) {
    case ProjectKind::SmallWeb:
      return withTemplateSet(initializeSmallWebProject(choice.Settings));
    case ProjectKind::Medium:
      return withTemplateSet(initializeMediumProject(choice.Settings));
    case ProjectKind::ReactNative:
      return withTemplateSet(initializeReactNativeProject(
          git, choice.Settings.Pinned, packageManagerNamed(choice.Settings.Manager).value_or(PackageManager::Npm)));
  }
  return {};
}

// The step that leaves the state file behind, as the plan shows it.
PlannedStep stateStep() {
  PlannedStep step;
  step.Path = std::string(kStateFileName);
  step.Action = isMissing(step.Path) ? StepAction::NewFile : StepAction::EditFile;
  if (step.Action == StepAction::EditFile) step.Detail = "Zustand für projektstart update";
  return step;
}

// The letter of each plan step's chain, where chains run side by side.
std::vector<std::string> chainMarks(const std::vector<Step>& steps, std::size_t projectEnd,
                                    const std::vector<PlannedStep>& plan, std::size_t jobs) {
  std::vector<std::string> marks(plan.size());
  const Chains chains = chainsOf(steps, 0, projectEnd);
  if (chains.Count < 2 || jobs < 2) return {};
  for (std::size_t k = 0; k < plan.size(); ++k) {
    if (plan[k].Index && *plan[k].Index < projectEnd && chains.Of[*plan[k].Index]) {
      marks[k] = chainLetter(*chains.Of[*plan[k].Index]);
    }
  }
  return marks;
}

// The plan's first line where the project's folder is to be made: the
// paths after it lie in that folder.
std::string newFolderLine(const std::string& name) {
  return "  Ordner neu: " + name + " (der Projektordner; alles Folgende darin)\n";
}

}  // namespace

int main(int argc, char** argv) {
  // A closed standard output or a file-size limit must not end the program
  // mid-way, and a stop signal must not leave a temporary file behind.
  installSignalHandling();

  Options options;
  const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
  if (auto failure = parseOptions(arguments, options)) stopForUsage(*failure);
  if (options.Help) {
    showOrStop(helpText());
    return ExitSuccess;
  }
  if (options.Version) {
    showOrStop(versionText());
    return ExitSuccess;
  }

  // The package manager a run is to use must be there before anything is
  // asked, made or run. The plan runs nothing and needs none; npm is the
  // one that every run without answer options has always taken as it is.
  if (options.Given.Manager && !options.Update && !options.DryRun) {
    const char* searchPath = std::getenv("PATH");
    const PackageManager manager = packageManagerNamed(*options.Given.Manager).value_or(PackageManager::Npm);
    if (manager != PackageManager::Npm) {
      if (auto missing = managerMissing(manager, searchPath == nullptr ? "" : searchPath)) {
        writeError("projektstart: " + *missing);
        return ExitStopped;
      }
    }
  }

  // A project in a folder of its own (projektstart NAME): entered before
  // the lock, which is the project folder's, and before the first
  // question; the answers given are checked first, so that a misuse makes
  // no folder.
  ProjectFolder folder;
  if (options.Folder) {
    if (auto misuse = checkGivenAnswers(options.Given, options.Yes)) stopForUsage(*misuse);
    if (auto failure = folder.enter(*options.Folder, options.DryRun)) {
      writeError("projektstart: Projektordner " + *failure + "\n");
      return ExitStopped;
    }
  }

  // One run at a time in a folder, from before the first question, so that
  // a second run neither asks nor runs nor writes anything. The plan alone
  // changes nothing and can disturb no run, so it takes no lock: it would
  // only turn real runs away, as long as its questions wait for answers.
  FolderLock lock;
  if (!options.DryRun && lock.take() == FolderLock::Outcome::HeldByOther) {
    writeError(kFolderBusy);
    return ExitStopped;
  }

  LineReader reader;
  if (options.Update) {
    const UpdateRequest request{.Terminal = ::isatty(0) == 1,
                                .Yes = options.Yes,
                                .DryRun = options.DryRun,
                                .Check = options.Check,
                                .Adopt = options.Adopt,
                                .Overwrite = options.Overwrite,
                                .Strict = options.Strict,
                                .Given = options.Given};
    // An update renders the project's own files; the repository is the user's.
    const auto project = [](const Choice& choice) { return projectSteps(choice, false); };
    return runUpdate(reader, request, project, afterUpdateFile);
  }

  Failure misuse;
  auto choice = runDialogue(reader, options.Given, options.Yes, misuse);
  if (misuse) stopForUsage(*misuse);
  if (!choice) reportAndStop(kNoMoreInput);
  // A run with options lays down the program's own texts where they differ,
  // keeps to its plan and tells its failures.
  const bool optionRun = options.Yes || anyAnswerGiven(options.Given);
  choice->Settings.OptionRun = optionRun;
  // ... and installs the versions this release was proven with.
  choice->Settings.Pinned = optionRun && !options.Latest;

  // The plan is what a dry run shows and where the guard learns what would
  // be replaced. A run with answer options remembers what it wrote, in the
  // state file after the project's steps (a React Native project holds no
  // file of the program's own). With --git the repository's steps follow,
  // for what the project's own plan lays down, the state file included.
  std::string root;
  if (currentFolder(root)) root.clear();
  std::vector<Step> steps = projectSteps(*choice, options.Git);
  const std::size_t projectEnd = steps.size();
  const bool recordsState = anyAnswerGiven(options.Given) && choice->Kind != ProjectKind::ReactNative;
  std::vector<PlannedStep> plan = planSteps(steps, root);
  // The state file's step is the one after the project's own.
  const std::size_t statePlanned = plan.size();
  if (recordsState) plan.push_back(stateStep());
  if (options.Git) {
    std::vector<std::size_t> everything(projectEnd);
    for (std::size_t i = 0; i < projectEnd; ++i) everything[i] = i;
    append(steps, makeRepository(repositoryFor(plan, root), programVersion()), everything);
    const std::vector<PlannedStep> repositoryPlan = planSteps(steps, root, projectEnd);
    plan.insert(plan.end(), repositoryPlan.begin(), repositoryPlan.end());
  }
  // The state file is the program's own: the guard does not ask for it.
  std::vector<PlannedStep> guarded;
  std::copy_if(plan.begin(), plan.end(), std::back_inserter(guarded),
               [](const PlannedStep& step) { return step.Path != kStateFileName; });
  const AlreadyThere there = alreadyThere(guarded, root);
  const std::size_t jobs = options.Jobs != 0 ? options.Jobs : kMaxJobs;
  if (options.DryRun) {
    std::string shown = "Plan (nichts wird ausgeführt, angelegt oder geschrieben):\n";
    if (folder.isNew()) shown += newFolderLine(*options.Folder);
    shown += optionRun ? numberedPlanText(plan, root, chainMarks(steps, projectEnd, plan, jobs)) : planText(plan, root);
    if (!there.empty()) shown += thereAlready(there);
    showOrStop(shown);
    return ExitSuccess;
  }
  const GuardSetting guard{.Terminal = ::isatty(0) == 1,
                           .Yes = options.Yes,
                           .AnswersGiven = anyAnswerGiven(options.Given),
                           .Overwrite = options.Overwrite};
  if (!mayReplace(reader, there, guard)) return ExitStopped;
  folder.keep();

  // A run that the guard speaks for keeps the plan's word, and tells its
  // failures: no success message after one, the account of them at the
  // end, and status 3. A run without answer options writes each file as its
  // step says, and keeps its success message and status 0 after a failed
  // command. The state file follows the project's steps and comes
  // before the repository's, so that the first commit holds it; a run that
  // --strict stopped writes neither.
  //
  // A run with options shows its progress: a numbered line for each step of
  // the plan, the tools' own output folded on a terminal (the live lines
  // say what they do) and shown in a log, which reads best whole; the
  // messages of the run go through the display.
  std::optional<FdSink> sink;
  std::optional<Progress> progress;
  const auto now = [] { return std::chrono::steady_clock::now(); };
  if (optionRun) {
    const ProgressForm form = progressFormOf(1);
    const ToolLines tools = options.Verbose ? ToolLines::kShown
                            : options.Quiet ? ToolLines::kFolded
                                            : (form == ProgressForm::kLive ? ToolLines::kFolded : ToolLines::kShown);
    if (form == ProgressForm::kLive) watchWindowSize();
    sink.emplace(1);
    progress.emplace(*sink, form, tools, terminalWidth(1));
  }
  const OutputDiversion diversion{.out =
                                      [&](std::string_view text) {
                                        progress->message(text);
                                        progress->flush(now());
                                      },
                                  .beforeError = [&] { progress->close(); }};
  if (progress) divertOutput(&diversion);
  const RunRules rules{.Plan = plan,
                       .Root = root,
                       .Policy = optionRun ? RunPolicy::KeepsToPlan : RunPolicy::Plain,
                       .Strict = options.Strict,
                       .Display = progress ? &*progress : nullptr,
                       .Jobs = jobs,
                       .Verbose = options.Verbose};
  RunOutcome run;
  doSteps(steps, rules, run, projectEnd);
  if (recordsState && !run.Stopped) {
    Failure stateFailure = writeRunState(*choice, writtenFiles(steps, run, root), run.Untaken);
    if (progress) {
      progress->instant(static_cast<int>(statePlanned + 1), static_cast<int>(plan.size()),
                        stepLine(plan[statePlanned], root), stateFailure, now());
    }
    if (stateFailure) {
      reportIfFailed("Fehler beim Schreiben von .projektstart.json: ", stateFailure);
      run.SomethingFailed = true;
      run.Stopped = options.Strict;
      run.Failures.push_back({stepLine(plan[statePlanned], root), escapeControls(*stateFailure)});
    }
  }
  if (options.Git && !run.Stopped) doSteps(steps, rules, run, steps.size());
  if (progress) {
    progress->close();
    divertOutput(nullptr);
  }
  // A run without answer options says what it always said. One with them
  // ends with the commands that start what is there, unless --strict
  // stopped it, and then with the account of what failed.
  if (optionRun) {
    if (!run.Stopped) writeOut(nextStepsText(choice->Kind, choice->Settings, pathExists, options.Folder.value_or("")));
    writeOut(failedStepsText(run.Failures));
  }
  return (optionRun || options.Strict) && run.SomethingFailed ? ExitStepFailed : ExitSuccess;
}
