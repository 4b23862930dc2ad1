#pragma once
/// The golden plans: for each kind of project, the plan that -n prints for
/// it in an empty folder, kept in tests/e2e/golden_plans/ under the kind's
/// name.

#include <string>
#include <string_view>
#include <vector>

namespace e2e {

/// A kind of project with the options that answer every question for it.
struct PlannedKind {
  std::string name;  // also the name of its golden plan
  std::vector<std::string> args;
};

/// Every kind, each without and with --git: a and b for each server, b with
/// the Vite frontend for each, and c.
extern const std::vector<PlannedKind> kPlannedKinds;

/// The folder of the golden plans.
extern const std::string kGoldenPlansDir;

/// The path of the golden plan named `name`.
std::string goldenPlanPath(std::string_view name);

/// A plan as its golden file keeps it: the program's version, which only
/// the commit message of --git names, as the mark @VERSION@.
std::string planAsKept(std::string_view plan);

}  // namespace e2e
