// projektstart: asks what kind of Node.js/TypeScript project to lay down in
// the current directory, or takes the answers from the command line, then
// takes the steps of that kind's generator: first with the planner, which
// gives the plan, then, unless the plan is all that was asked for, with the
// doer.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console.h"
#include "dialogue.h"
#include "doer.h"
#include "exit_status.h"
#include "fail.h"
#include "folder_lock.h"
#include "generators.h"
#include "git.h"
#include "guard.h"
#include "next_steps.h"
#include "options.h"
#include "planner.h"
#include "signals.h"
#include "steps.h"
#include "usage.h"

namespace {

[[noreturn]] void stopForUsage(const std::string& failure) {
  writeError(failure);
  writeError(kSeeHelp);
  std::_Exit(ExitUsage);
}

void initializeProject(Steps& steps, const Choice& choice, bool git) {
  switch (choice.Kind) {
    case ProjectKind::SmallWeb:
      initializeSmallWebProject(steps, choice.Settings);
      break;
    case ProjectKind::Medium:
      initializeMediumProject(steps, choice.Settings);
      break;
    case ProjectKind::ReactNative:
      initializeReactNativeProject(steps, git);
      break;
  }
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
  Failure misuse;
  auto choice = runDialogue(reader, options.Given, options.Yes, misuse);
  if (misuse) stopForUsage(*misuse);
  if (!choice) reportAndStop(kNoMoreInput);

  // Every run plans first, with the same generator: the plan is what a dry
  // run shows and where the guard learns what would be replaced. With --git
  // the repository's steps follow, for what the project's own plan lays
  // down.
  std::error_code ignored;
  const std::string root = std::filesystem::current_path(ignored).string();
  const auto project = [&choice, &options](Steps& steps) { initializeProject(steps, *choice, options.Git); };
  const Repository repository = options.Git ? repositoryFor(planSteps(project), root) : Repository{};
  const auto generator = [&project, &options, &repository](Steps& steps) {
    project(steps);
    if (options.Git) makeRepository(steps, repository, programVersion());
  };
  const std::vector<PlannedStep> plan = planSteps(generator);
  const AlreadyThere there = alreadyThere(plan, root);
  if (options.DryRun) {
    std::string shown = "Plan (nichts wird ausgeführt, angelegt oder geschrieben):\n" + planText(plan, root);
    if (!there.empty()) shown += thereAlready(there);
    showOrStop(shown);
    return ExitSuccess;
  }
  const GuardSetting guard{.Terminal = ::isatty(0) == 1,
                           .Yes = options.Yes,
                           .AnswersGiven = anyAnswerGiven(options.Given),
                           .Overwrite = options.Overwrite};
  if (!mayReplace(reader, there, guard)) return ExitStopped;

  // A run that the guard speaks for keeps the plan's word; a run without
  // answer options writes as it always has.
  const RunOutcome run = doSteps(generator, {.Plan = plan,
                                             .Root = root,
                                             .KeepToPlan = guard.Yes || guard.AnswersGiven,
                                             .StopAtFirstFailure = options.Strict});
  // A run without answer options says what it always said; one that --strict
  // stopped says nothing after the line that names the step.
  if (anyAnswerGiven(options.Given) && !run.Stopped) writeOut(nextStepsText(choice->Kind, choice->Settings));
  return options.Strict && run.SomethingFailed ? ExitStrictFailure : ExitSuccess;
}
