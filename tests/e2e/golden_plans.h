#pragma once
/// The golden plans: for each kind of project, the plan that -n prints for
/// it in an empty folder, kept in tests/e2e/golden_plans/ under the kind's
/// name. They are where the tests find the exact words of the commands a
/// kind runs (its packages among them), so that no test restates them.

#include <string>
#include <string_view>
#include <vector>

namespace e2e {

/// A kind of project with the options that answer every question for it.
struct PlannedKind {
  std::string name;  // also the name of its golden plan
  std::vector<std::string> args;
};

/// Every kind, each as it is, with --latest ("NAME-latest": the commands of
/// a run without arguments of the same answers) and with --git: a and b
/// (create-react-app's frontend) for each server, b with the Vite frontend
/// for each, and c; and with each other package manager ("NAME-MANAGER"):
/// a on Express, b on Fastify with Vite's frontend, and c for yarn and bun.
const std::vector<PlannedKind>& plannedKinds();

/// The folder of the golden plans.
inline constexpr std::string_view kGoldenPlansDir = TEST_SOURCE_DIR "/e2e/golden_plans";

/// The path of the golden plan named `name`.
std::string goldenPlanPath(std::string_view name);

/// A plan as its golden file keeps it: the program's version, which only
/// the commit message of --git names, as the mark @VERSION@.
std::string planAsKept(std::string_view plan);

/// A command of a plan: its line without the indent (as the account of
/// failed steps names it), the folder it runs in, relative to the project,
/// its words as a shell reads them, and what it waits for (the text after
/// "nur wenn "; empty for a command that always runs).
struct PlannedCommand {
  std::string line;
  std::string folder;
  std::vector<std::string> words;
  std::string condition;
  bool operator==(const PlannedCommand&) const = default;
};

/// The commands of the golden plan named `name`, in order, conditional ones
/// too. A line that begins like a command but cannot be read throws.
std::vector<PlannedCommand> goldenPlanCommands(std::string_view name);

/// The words alone of those commands, as the stand-ins log them.
std::vector<std::vector<std::string>> goldenPlanWords(std::string_view name);

}  // namespace e2e
