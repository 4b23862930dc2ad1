#pragma once
/// The doer: a list of steps (steps.h) taken, one after the other by their
/// place in it. Commands run through execCommand, folders and files are
/// made through the writers (writers.h), the manifest is edited through
/// manifest.h, and each failure is handled with the grade its step fixes. A
/// step whose When does not hold is left out, and a question is answered by
/// its When.
///
/// The plan of the same list (planner.h) names each planned step by its
/// place, and with it what the planner saw at its path. Where the run keeps
/// to its plan (RunPolicy::KeepsToPlan), every write holds to that:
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
/// With Strict (--strict) the first failed command or file not
/// written ends the run: one German line names the step, and the run then
/// runs, writes and says nothing more, its success message included.
///
/// A run that keeps to its plan (a run with answer options) also tells its
/// failures: it takes the steps' outcomes at their word where the plain run
/// (without options) goes on by each step's failure grade alone, and so does
/// a strict one:
///  - a command that ends well without the file its tool `Makes` (a frontend
///    tool that made no app) has failed: one German line says so;
///  - a manifest edit of a package.json that is not there is a step not
///    taken, not the fatal failure that would end the run.
/// Once a step has failed, such a run leaves out the success message. Every
/// run gives back each failed step with what went wrong, in order, for the
/// account at its end (main), the outcome of each step it reached, and what
/// the state's rendering (rendering.h) needs to tell what it wrote.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "planner.h"
#include "progress.h"
#include "steps.h"

/// The two ways a run takes its steps: the plain run without answer
/// options, or the run with them, which keeps to its plan and tells its
/// failures.
enum class RunPolicy { Plain, KeepsToPlan };

/// How a run holds to its plan.
struct RunRules {
  std::span<const PlannedStep> Plan;  // of the same list, planned before
  std::string Root;                   // the doer's lines show paths relative to it
  RunPolicy Policy = RunPolicy::Plain;
  bool Strict = false;  // --strict
  // A run with options shows its progress there (progress.h): its commands
  // run captured, the independent chains side by side (chains.h), at most
  // Jobs at once. Without one, each command writes to the terminal itself.
  Progress* Display = nullptr;
  std::size_t Jobs = 1;
  bool Verbose = false;  // --verbose: the tools' advice shows too (Command::AdviceFrom)
};

/// A step that failed, as the account at the end of a run names it.
struct FailedStep {
  std::string Step;    // the step as the plan shows it, or what the run was doing
  std::string Reason;  // what went wrong, control characters escaped
};

/// What a run learned on its way.
struct RunOutcome {
  bool SomethingFailed = false;       // a command failed or a file was reported as not written
  bool Stopped = false;               // ... and with Strict the run stopped there
  std::vector<FailedStep> Failures;   // each of them, in order
  std::vector<StepOutcome> Outcomes;  // of each step reached, by its place
  std::vector<std::size_t> Missing;   // the writes "where missing" whose path was free when reached
  ConditionTexts Untaken;             // the conditions that did not hold
};

/// Takes the steps of `steps` from where `run` stands (the steps it has the
/// outcomes of) up to `until`, under `rules`.
void doSteps(const std::vector<Step>& steps, const RunRules& rules, RunOutcome& run, std::size_t until);

/// Takes all of `steps`.
RunOutcome doSteps(const std::vector<Step>& steps, const RunRules& rules = {});
