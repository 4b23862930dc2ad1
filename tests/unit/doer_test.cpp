// The doer holds a run to its plan: what appeared, changed or went since the
// plan is left as it is, said in one line and counted as not written, while a
// run that does not keep to its plan writes as it always did; it walks the
// plan step by step; and with --strict it stops at the first failure.

#include "doer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "guard.h"
#include "planner.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using support::exists;
using support::readFile;
using support::WorkingFolder;
using support::writeFile;

const std::string kOurs = "ours";

struct Taken {
  std::string out;
  RunOutcome outcome;
};

// The list that `make` adds its steps to.
std::vector<Step> listOf(const std::function<void(std::vector<Step>&)>& make) {
  std::vector<Step> steps;
  make(steps);
  return steps;
}

// Plans the steps of `make`, lets `meanwhile` change the folder, then does
// the same list: the plain run, or the one that keeps to its plan.
Taken planThenDo(const std::function<void(std::vector<Step>&)>& make, const std::function<void()>& meanwhile,
                 bool keepToPlan, bool strict = false) {
  const std::vector<Step> steps = listOf(make);
  const std::string root = fs::current_path().string();
  const std::vector<PlannedStep> plan = planSteps(steps, root);
  meanwhile();
  ::testing::internal::CaptureStdout();
  const RunOutcome outcome = doSteps(
      steps,
      {.Plan = plan, .Root = root, .Policy = keepToPlan ? RunPolicy::KeepsToPlan : RunPolicy::Plain, .Strict = strict});
  return {::testing::internal::GetCapturedStdout(), outcome};
}

// Puts a file under `path` by renaming another over it: a file of the same
// size and times, but another one.
void renameOver(const std::string& path, const std::string& content) {
  writeFile(path + ".new", content);
  fs::rename(path + ".new", path);
}

enum class Write { Replace, WhereMissing, TemplateWhereMissing, FolderWhereMissing };

std::function<void(std::vector<Step>&)> stepAt(Write step, const std::string& path) {
  return [step, path](std::vector<Step>& steps) {
    // The tool's folder "tool" comes first, so that a path in it is the tool's.
    add(steps, runCommand({.Program = "sh", .Arguments = {"-c", "true"}, .ToolFolder = "tool"}));
    switch (step) {
      case Write::Replace:
        add(steps, replaceFileFromTemplate(path, kOurs, {}));
        break;
      case Write::WhereMissing:
        add(steps, writeFileWhereMissing(path, kOurs, "Fehler: "));
        break;
      case Write::TemplateWhereMissing:
        add(steps, writeTemplateFileWhereMissing(path, kOurs, {}, "Fehler: "));
        break;
      case Write::FolderWhereMissing:
        add(steps, makeFolderWhereMissing(path, "Fehler: "));
        break;
    }
  };
}

struct Case {
  std::string what;
  Write step;
  std::string path;
  std::function<void()> before;     // the folder as the plan sees it
  std::function<void()> meanwhile;  // what changes between the plan and the step
  std::string line;                 // what the run keeping to its plan says
  std::string kept;                 // what the path then holds; empty for nothing
  std::string plainHolds;           // what a run that does not keep to it leaves there
};

TEST(Doer, HoldsEveryWriteToWhatThePlanSaw) {
  auto nothing = [] {};
  const std::vector<Case> cases = {
      {"a new file that appeared", Write::Replace, "x", nothing, [] { writeFile("x", "theirs"); },
       "Nicht geschrieben: x ist seit dem Plan entstanden und bleibt, wie es ist.\n", "theirs", kOurs},
      {"a replaced file written to", Write::Replace, "x", [] { writeFile("x", "mine"); },
       [] { writeFile("x", "theirs"); }, "Nicht ersetzt: x hat sich seit dem Plan geändert und bleibt, wie es ist.\n",
       "theirs", kOurs},
      {"a replaced file renamed over with the same size", Write::Replace, "x", [] { writeFile("x", "mine"); },
       [] { renameOver("x", "them"); }, "Nicht ersetzt: x hat sich seit dem Plan geändert und bleibt, wie es ist.\n",
       "them", kOurs},
      {"a replaced file gone", Write::Replace, "x", [] { writeFile("x", "mine"); }, [] { fs::remove("x"); },
       "Nicht ersetzt: x ist seit dem Plan verschwunden.\n", "", kOurs},
      {"a replaced file as the plan saw it", Write::Replace, "x", [] { writeFile("x", "mine"); }, nothing, "", kOurs,
       kOurs},
      {"a new file as the plan saw it", Write::Replace, "x", nothing, nothing, "", kOurs, kOurs},
      {"a file where missing that appeared", Write::WhereMissing, "x", nothing, [] { writeFile("x", "theirs"); },
       "Nicht geschrieben: x ist seit dem Plan entstanden und bleibt, wie es ist.\n", "theirs", "theirs"},
      {"a template file where missing that appeared", Write::TemplateWhereMissing, "x", nothing,
       [] { writeFile("x", "theirs"); }, "Nicht geschrieben: x ist seit dem Plan entstanden und bleibt, wie es ist.\n",
       "theirs", "theirs"},
      {"a file where missing that the plan saw there and is gone", Write::WhereMissing, "x",
       [] { writeFile("x", "mine"); }, [] { fs::remove("x"); }, "", kOurs, kOurs},
      {"a file where missing in the tool's folder, which the tool made", Write::WhereMissing, "tool/x", nothing,
       [] {
         fs::create_directory("tool");
         writeFile("tool/x", "the tool's");
       },
       "", "the tool's", "the tool's"},
      {"a replaced file in the tool's folder, which the tool made", Write::Replace, "tool/x", nothing,
       [] {
         fs::create_directory("tool");
         writeFile("tool/x", "the tool's");
       },
       "", kOurs, kOurs},
      {"a file where missing where a folder is", Write::WhereMissing, "x", [] { fs::create_directory("x"); }, nothing,
       "Nicht geschrieben: x ist ein Ordner.\n", "(folder)", "(folder)"},
      {"a folder where missing where a file is", Write::FolderWhereMissing, "x", [] { writeFile("x", "mine"); },
       nothing, "Nicht angelegt: x ist eine Datei.\n", "mine", "mine"},
      {"a file where missing below a file", Write::WhereMissing, "file/x", [] { writeFile("file", "mine"); }, nothing,
       "Nicht geschrieben: file/x lässt sich nicht abfragen: Not a directory.\n", "", ""},
      // The plan said it cannot be written; the run keeps to that.
      {"a file where missing below a file that became a folder since", Write::WhereMissing, "file/x",
       [] { writeFile("file", "mine"); },
       [] {
         fs::remove("file");
         fs::create_directory("file");
       },
       "Nicht geschrieben: file/x lässt sich nicht abfragen: Not a directory.\n", "", kOurs},
      // A plain run would end in a fatal failure here.
      {"a replaced file below a file", Write::Replace, "file/x", [] { writeFile("file", "mine"); }, nothing,
       "Nicht geschrieben: file/x lässt sich nicht abfragen: Not a directory.\n", "", "(fatal)"},
      {"a replaced file where a folder is", Write::Replace, "x", [] { fs::create_directory("x"); }, nothing,
       "Nicht geschrieben: x ist ein Ordner.\n", "(folder)", "(fatal)"},
  };
  auto holds = [](const std::string& path) -> std::string {
    if (fs::is_directory(path)) return "(folder)";
    return exists(path) ? readFile(path) : "";
  };
  for (const Case& c : cases) {
    for (bool keepToPlan : {true, false}) {
      if (!keepToPlan && c.plainHolds == "(fatal)") continue;
      SCOPED_TRACE(c.what + (keepToPlan ? ", keeping to the plan" : ", writing as always"));
      WorkingFolder folder;
      c.before();
      const Taken run = planThenDo(stepAt(c.step, c.path), c.meanwhile, keepToPlan);
      EXPECT_EQ(run.out, keepToPlan ? c.line : "");
      EXPECT_EQ(run.outcome.SomethingFailed, keepToPlan && !c.line.empty());
      EXPECT_FALSE(run.outcome.Stopped);
      EXPECT_EQ(holds(c.path), keepToPlan ? c.kept : c.plainHolds);
    }
  }
}

// A plan that shows only some of the list's steps (one made of part of it,
// or one that ended where the run went on): a write the plan lacks does not
// happen, and the steps the plan names by their place are written.
TEST(Doer, DoesNotWriteWhatThePlanDoesNotShow) {
  WorkingFolder folder;
  writeFile("a", "mine");
  const std::vector<Step> steps = listOf([](std::vector<Step>& steps) {
    add(steps, replaceFileFromTemplate("a", kOurs, {}));
    add(steps, replaceFileFromTemplate("b", kOurs, {}));
    add(steps, writeFileWhereMissing("d", kOurs, "Fehler: "));
    add(steps, makeFolderWhereMissing("e", "Fehler: "));
    add(steps, replaceFileFromTemplate("c", kOurs, {}));
  });
  std::vector<PlannedStep> plan = planSteps(steps, folder.path);
  ASSERT_EQ(plan.size(), 5U);
  plan.erase(plan.begin() + 1, plan.begin() + 4);
  ::testing::internal::CaptureStdout();
  const RunOutcome outcome = doSteps(steps, {.Plan = plan, .Root = folder.path, .Policy = RunPolicy::KeepsToPlan});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Nicht geschrieben: b steht so nicht im Plan.\n"
            "Nicht geschrieben: d steht so nicht im Plan.\n"
            "Nicht angelegt: e steht so nicht im Plan.\n");
  EXPECT_TRUE(outcome.SomethingFailed);
  EXPECT_EQ(readFile("a"), kOurs);
  EXPECT_EQ(readFile("c"), kOurs);
  EXPECT_FALSE(exists("b"));
  EXPECT_FALSE(exists("d"));
  EXPECT_FALSE(exists("e"));
}

// Each kind of failure, then a command, a file and a message that must not
// follow with --strict.
struct StrictCase {
  std::string what;
  std::function<void()> before;
  std::function<void(std::vector<Step>&)> failing;
  std::function<void()> meanwhile;
  bool keepToPlan;
  std::string out;  // everything the run says
};

TEST(Doer, WithStrictStopsAtTheFirstFailure) {
  auto nothing = [] {};
  const std::string tail = "; mit --strict wird nichts Weiteres ausgeführt oder geschrieben. Abbruch.\n";
  const std::vector<StrictCase> cases = {
      {"a failed command", nothing,
       [](std::vector<Step>& s) {
         add(s, runCommand({.Program = "sh", .Arguments = {"-c", "exit 3"}, .Directory = "sub"}));
       },
       nothing, false,
       "Fehler beim Ausführen des Befehls sh: exit status 3\n"
       "„Befehl in sub: sh -c 'exit 3'“ ist fehlgeschlagen" +
           tail},
      {"a file not written", [] { fs::create_symlink("gone/file", "link"); },
       [](std::vector<Step>& s) { add(s, writeFileWhereMissing("link", "x", "Fehler beim Schreiben: ")); }, nothing,
       false,
       "Fehler beim Schreiben: open link: No such file or directory\n"
       "„Datei neu: link“ ist fehlgeschlagen" +
           tail},
      {"a path that cannot be queried", [] { writeFile("file", ""); },
       [](std::vector<Step>& s) { add(s, writeFileWhereMissing("file/x", "x", "Fehler: ")); }, nothing, false,
       "„Datei nicht geschrieben: file/x (Abfrage scheitert: Not a directory)“: "
       "file/x lässt sich nicht abfragen: Not a directory" +
           tail},
      {"a file planted since the plan", nothing,
       [](std::vector<Step>& s) { add(s, replaceFileFromTemplate("x", "x", {})); }, [] { writeFile("x", "theirs"); },
       true, "„Datei neu: x“: x ist seit dem Plan entstanden und bleibt, wie es ist" + tail},
  };
  for (const StrictCase& c : cases) {
    SCOPED_TRACE(c.what);
    WorkingFolder folder;
    fs::create_directory("sub");
    c.before();
    const Taken run = planThenDo(
        [&](std::vector<Step>& steps) {
          add(steps, say("Los.\n"));
          c.failing(steps);
          add(steps, runCommand({.Program = "sh", .Arguments = {"-c", "echo > ran"}}));
          add(steps, writeFileWhereMissing("later", "x", "Fehler: "));
          add(steps, replaceFileFromTemplate("replaced", "x", {}));
          add(steps, makeFolderWhereMissing("folder", "Fehler: "));
          add(steps, editManifest("package.json", {ManifestEntry::Proxy, 8800}));
          add(steps, reportFailure("Error: ", "nothing to say"));
          add(steps, say("Fertig.\n"));
        },
        c.meanwhile, c.keepToPlan, /*strict=*/true);
    EXPECT_EQ(run.out, "Los.\n" + c.out);
    EXPECT_TRUE(run.outcome.SomethingFailed);
    EXPECT_TRUE(run.outcome.Stopped);
    for (const char* path : {"ran", "later", "replaced", "folder"}) EXPECT_FALSE(exists(path)) << path;
  }
}

// A run that tells its failures (one with answer options) counts a tool
// that ended well without what it makes as failed, and a manifest that is
// not there as an edit not taken; it leaves out the success message after a
// failure. Each run gives back its failed steps with what went wrong, in
// order; one without answer options says and does what it always did.
TEST(Doer, ARunThatTellsItsFailuresTakesEachOutcomeAtItsWord) {
  for (bool tells : {true, false}) {
    SCOPED_TRACE(tells ? "telling its failures" : "as a run without answer options");
    WorkingFolder folder;
    const Taken run = planThenDo(
        [&](std::vector<Step>& steps) {
          add(steps, runCommand({.Program = "sh", .Arguments = {"-c", "true"}, .Makes = "made"}));
          add(steps, runCommand({.Program = "sh", .Arguments = {"-c", "echo > there"}, .Makes = "there"}));
          add(steps, runCommand({.Program = "sh", .Arguments = {"-c", "exit 3"}}));
          // Without telling, this one ends the run with a fatal failure.
          if (tells) add(steps, editManifest("package.json", {ManifestEntry::Proxy, 8800}));
          add(steps, reportFailure("Kein Frontend: ", "der Ordner war nicht leer\x1b"));
          add(steps, sayDone("Fertig.\n"));
        },
        [] {}, /*keepToPlan=*/tells, /*strict=*/false);
    std::vector<std::pair<std::string, std::string>> failures;
    for (const FailedStep& failed : run.outcome.Failures) failures.emplace_back(failed.Step, failed.Reason);
    // The outcome of each command, as the steps after it would read it.
    const std::vector<bool> succeeded = {run.outcome.Outcomes.at(0) == StepOutcome::Yes,
                                         run.outcome.Outcomes.at(1) == StepOutcome::Yes,
                                         run.outcome.Outcomes.at(2) == StepOutcome::Yes};
    if (tells) {
      EXPECT_EQ(run.out,
                "Fehler beim Ausführen des Befehls sh: made wurde nicht angelegt\n"
                "Fehler beim Ausführen des Befehls sh: exit status 3\n"
                "Nicht bearbeitet: package.json fehlt.\n"
                "Kein Frontend: der Ordner war nicht leer\\x1b\n");
      EXPECT_EQ(succeeded, (std::vector<bool>{false, true, false}));
      EXPECT_EQ(failures, (std::vector<std::pair<std::string, std::string>>{
                              {"Befehl in .: sh -c true", "made wurde nicht angelegt"},
                              {"Befehl in .: sh -c 'exit 3'", "exit status 3"},
                              {"Datei bearbeitet: package.json (proxy)", "package.json fehlt"},
                              {"Kein Frontend", "der Ordner war nicht leer\\x1b"}}));
    } else {
      EXPECT_EQ(run.out,
                "Fehler beim Ausführen des Befehls sh: exit status 3\n"
                "Kein Frontend: der Ordner war nicht leer\\x1b\n"
                "Fertig.\n");
      EXPECT_EQ(succeeded, (std::vector<bool>{true, true, false}));
      EXPECT_EQ(failures, (std::vector<std::pair<std::string, std::string>>{
                              {"Befehl in .: sh -c 'exit 3'", "exit status 3"},
                              {"Kein Frontend", "der Ordner war nicht leer\\x1b"}}));
    }
    EXPECT_TRUE(run.outcome.SomethingFailed);
    EXPECT_FALSE(run.outcome.Stopped);
  }
}

TEST(Doer, WithStrictAndNoFailureTakesEveryStep) {
  WorkingFolder folder;
  const Taken run = planThenDo(
      [](std::vector<Step>& steps) {
        add(steps, runCommand({.Program = "sh", .Arguments = {"-c", "echo > ran"}}));
        add(steps, writeFileWhereMissing("written", "x", "Fehler: "));
        add(steps, say("Fertig.\n"));
      },
      [] {}, /*keepToPlan=*/true, /*strict=*/true);
  EXPECT_EQ(run.out, "Fertig.\n");
  EXPECT_FALSE(run.outcome.SomethingFailed);
  EXPECT_FALSE(run.outcome.Stopped);
  EXPECT_TRUE(exists("ran"));
  EXPECT_TRUE(exists("written"));
}

}  // namespace
