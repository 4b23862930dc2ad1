// Each kind's plan, as -n prints it in an empty folder, kept in
// tests/e2e/golden_plans/ as a file named after the kind: every command
// with its exact words and folder, every file and folder, every condition.
// A changed step in any generator fails here. After changing one on
// purpose, rewrite the golden plans and review their diff:
//   cmake --build BUILD_DIR --target update_golden_templates
// (the same target rewrites the templates' golden files).

#include "golden_plans.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "harness.h"

namespace e2e {
namespace {

constexpr const char* kRewriteHint =
    "after changing a generator on purpose: cmake --build BUILD_DIR --target update_golden_templates, "
    "then review the diff of tests/e2e/golden_plans/";

TEST(PlanGolden, EveryKindsPlanIsItsGoldenFile) {
  const bool update = support::updatingGoldenFiles();
  for (const PlannedKind& kind : plannedKinds()) {
    SCOPED_TRACE(kind.name);
    TempDir dir;
    const RunResult result = run(dir.path, "", {.args = kind.args});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(entriesIn(dir.path).empty()) << "a plan writes nothing";
    const std::string plan = planAsKept(result.out);
    const std::string golden = goldenPlanPath(kind.name);
    if (update) {
      std::filesystem::create_directories(std::string(kGoldenPlansDir));
      writeFile(golden, plan);
      ASSERT_EQ(readFile(golden), plan) << "could not rewrite " << golden;
      continue;
    }
    if (!isRegularFile(golden)) {
      ADD_FAILURE() << "no golden plan " << golden << " (" << kRewriteHint << ")";
      continue;
    }
    const std::string difference = support::firstDifference(readFile(golden), plan);
    EXPECT_TRUE(difference.empty()) << "the plan of " << kind.name << " (tests/e2e/golden_plans/" << kind.name
                                    << "): " << difference << "\n(" << kRewriteHint << ")";
  }
}

TEST(PlanGolden, EveryKindHasExactlyOneGoldenPlan) {
  std::set<std::string> names;
  for (const PlannedKind& kind : plannedKinds()) {
    EXPECT_TRUE(names.insert(kind.name).second) << kind.name << " is listed twice";
  }
  if (support::updatingGoldenFiles()) {
    for (const std::string& stale : entriesIn(std::string(kGoldenPlansDir))) {
      if (names.count(stale) == 0) std::filesystem::remove(std::filesystem::path(kGoldenPlansDir) / stale);
    }
  }
  EXPECT_EQ(entriesIn(std::string(kGoldenPlansDir)), names)
      << "one golden plan per kind, no other (" << kRewriteHint << ")";
}

// The version in a kept plan is a mark, so that a new version changes no
// golden plan; the mark stands for exactly the program's version.
TEST(PlanGolden, TheProgramsVersionIsKeptAsAMark) {
  EXPECT_EQ(planAsKept("git commit -m 'Projekt angelegt mit projektstart " PROJEKTSTART_VERSION "'\n"),
            "git commit -m 'Projekt angelegt mit projektstart @VERSION@'\n");
  EXPECT_EQ(planAsKept("projektstart " PROJEKTSTART_VERSION "1\n"), "projektstart " PROJEKTSTART_VERSION "1\n")
      << "a longer version is not the program's";
  EXPECT_NE(readFile(goldenPlanPath("a-express-git")).find("projektstart @VERSION@'"), std::string::npos);
}

}  // namespace
}  // namespace e2e
