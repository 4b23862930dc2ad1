// projektstart: asks what kind of Node.js/TypeScript project to lay down in
// the current directory, or takes the answers from the command line, then
// takes the steps of that kind's generator: first with the planner, which
// gives the plan, then, unless the plan is all that was asked for, with the
// doer. A run with answer options leaves the state file behind, from which
// "projektstart update" keeps the project current.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console.h"
#include "dialogue.h"
#include "disk.h"
#include "doer.h"
#include "exit_status.h"
#include "fail.h"
#include "generators.h"
#include "guard.h"
#include "options.h"
#include "planner.h"
#include "rendering.h"
#include "signals.h"
#include "state.h"
#include "steps.h"
#include "template_set.h"
#include "update.h"
#include "usage.h"

namespace {

[[noreturn]] void stopForUsage(const std::string& failure) {
  writeError(failure);
  writeError(kSeeHelp);
  std::_Exit(ExitUsage);
}

void initializeProject(Steps& steps, const Choice& choice) {
  withTemplateSet(steps, [&choice](Steps& withTexts) {
    switch (choice.Kind) {
      case ProjectKind::SmallWeb:
        initializeSmallWebProject(withTexts, choice.Settings);
        break;
      case ProjectKind::Medium:
        initializeMediumProject(withTexts, choice.Settings);
        break;
      case ProjectKind::ReactNative:
        initializeReactNativeProject(withTexts);
        break;
    }
  });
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
    return runUpdate(reader, request, initializeProject, afterUpdateFile);
  }

  Failure misuse;
  auto choice = runDialogue(reader, options.Given, options.Yes, misuse);
  if (misuse) stopForUsage(*misuse);
  if (!choice) reportAndStop(kNoMoreInput);

  // Every run plans first, with the same generator: the plan is what a dry
  // run shows and where the guard learns what would be replaced.
  const auto generator = [&choice](Steps& steps) { initializeProject(steps, *choice); };
  std::vector<PlannedStep> plan = planSteps(generator);
  std::error_code ignored;
  const std::string root = std::filesystem::current_path(ignored).string();
  // A run with answer options remembers what it wrote; a React Native
  // project holds no file of the program's own.
  const bool recordsState = anyAnswerGiven(options.Given) && choice->Kind != ProjectKind::ReactNative;
  if (recordsState) {
    const std::string state(kStateFileName);
    PlannedStep& step = plan.emplace_back();
    step.Path = state;
    step.Action = isMissing(state) ? StepAction::NewFile : StepAction::EditFile;
    if (step.Action == StepAction::EditFile) step.Detail = "Zustand für projektstart update";
  }
  const std::vector<std::string> there = replacedByRun(plan, root);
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

  std::vector<RenderedFile> written;
  const RunOutcome run = doSteps([&](Steps& doer) {
    if (recordsState) {
      written = takeAndRecordSteps(generator, doer, root);
    } else {
      generator(doer);
    }
  });
  // After every step, so that the state holds what the run did write.
  Failure stateFailure;
  if (recordsState) {
    stateFailure = writeRunState(*choice, written);
    reportIfFailed("Fehler beim Schreiben von .projektstart.json: ", stateFailure);
  }
  return options.Strict && (run.SomethingFailed || stateFailure) ? ExitStrictFailure : ExitSuccess;
}
