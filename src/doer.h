#pragma once
/// The doer: the steps (steps.h) taken. Commands run through execCommand,
/// folders and files are made through the writers (writers.h), the manifest
/// is edited through manifest.h, and each failure is handled with the grade
/// its step fixes. A step whose Condition does not hold is left out.
///
/// The doer walks the plan of the same steps (planner.h) as it goes: both
/// implementations are called for the same steps in the same order, so each
/// step it takes finds its planned step, and with it what the planner saw at
/// its path. Where the run is to keep the plan's word (RunRules), every write
/// holds to that:
///  - a file the plan called new is made only where nothing is yet, and one
///    it called replaced only while it is the very file the plan saw (see
///    path_seen.h for what "the same file" means);
///  - a file or folder the plan said it cannot lay down (a folder where a
///    file is to be, a file where a folder is to be, a path whose status
///    query fails for another reason than "missing") is not attempted;
///  - a write the plan does not show does not happen.
/// Such a write does not happen, one German line says why, and it counts as
/// a file not written. Files in a folder that an earlier command's tool lays
/// down are the tool's: the plan cannot know them, and they are written as
/// their steps say, without the plan's word.
///
/// With StopAtFirstFailure (--strict) the first failed command or file not
/// written ends the run: one German line names the step, and the run then
/// runs, writes and says nothing more, its success message included.
///
/// A run that tells its failures (TellsFailures, a run with answer options)
/// takes the steps' outcomes at their word where a run without options goes
/// on by each step's failure grade alone, and so does one with
/// StopAtFirstFailure:
///  - a command that ends well without the file its tool `Makes` (a frontend
///    tool that made no app) has failed: one German line says so;
///  - a manifest edit of a package.json that is not there is a step not
///    taken, not the fatal failure that would end the run.
/// Once a step has failed, such a run leaves out the success message. Every
/// run gives back each failed step with what went wrong, in order, for the
/// account at its end (main).

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "planner.h"
#include "steps.h"

/// How a run holds to its plan.
struct RunRules {
  std::span<const PlannedStep> Plan;  // the same steps, planned before
  std::string Root;                   // the doer's lines show paths relative to it
  bool KeepToPlan = false;            // every write holds to what the plan saw
  bool StopAtFirstFailure = false;    // --strict
  bool TellsFailures = false;         // a run with answer options: see above
};

/// A step that failed, as the account at the end of a run names it.
struct FailedStep {
  std::string Step;    // the step as the plan shows it, or what the run was doing
  std::string Reason;  // what went wrong, control characters escaped
};

/// What a run learned on its way.
struct RunOutcome {
  bool SomethingFailed = false;      // a command failed or a file was reported as not written
  bool Stopped = false;              // ... and with StopAtFirstFailure the run stopped there
  std::vector<FailedStep> Failures;  // each of them, in order
};

/// Takes `generator`'s steps with the doer, each as it comes, under `rules`.
RunOutcome doSteps(const std::function<void(Steps&)>& generator, const RunRules& rules = {});
