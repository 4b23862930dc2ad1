#pragma once
/// The doer: the steps (steps.h) taken. Commands run through execCommand,
/// folders and files are made through the writers (writers.h), the manifest
/// is edited through manifest.h, and each failure is handled with the grade
/// its step fixes. A step whose Condition does not hold is left out.

#include <functional>

#include "steps.h"

/// What a run learned on its way.
struct RunOutcome {
  bool SomethingFailed = false;  // a command failed or a file was reported as not written
};

/// Takes `generator`'s steps with the doer, each as it comes.
RunOutcome doSteps(const std::function<void(Steps&)>& generator);
