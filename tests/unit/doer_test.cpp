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

#include "planner.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using support::exists;
using support::readFile;
using support::WorkingFolder;
using support::writeFile;

const std::array<TemplateField, 0> kNoFields{};
const std::string kOurs = "ours";

struct Taken {
  std::string out;
  RunOutcome outcome;
};

// Plans `steps`, lets `meanwhile` change the folder, then does `steps`.
Taken planThenDo(const std::function<void(Steps&)>& steps, const std::function<void()>& meanwhile, bool keepToPlan,
                 bool strict = false, bool tellsFailures = false) {
  const std::vector<PlannedStep> plan = planSteps(steps);
  meanwhile();
  ::testing::internal::CaptureStdout();
  const RunOutcome outcome = doSteps(steps, {.Plan = plan,
                                             .Root = fs::current_path().string(),
                                             .KeepToPlan = keepToPlan,
                                             .StopAtFirstFailure = strict,
                                             .TellsFailures = tellsFailures});
  return {::testing::internal::GetCapturedStdout(), outcome};
}

// Puts a file under `path` by renaming another over it: a file of the same
// size and times, but another one.
void renameOver(const std::string& path, const std::string& content) {
  writeFile(path + ".new", content);
  fs::rename(path + ".new", path);
}

enum class Step { Replace, WhereMissing, TemplateWhereMissing, FolderWhereMissing };

std::function<void(Steps&)> stepAt(Step step, const std::string& path) {
  return [step, path](Steps& steps) {
    // The tool's folder "tool" comes first, so that a path in it is the tool's.
    steps.runCommand({.Program = "sh", .Arguments = {"-c", "true"}, .ToolFolder = "tool"});
    switch (step) {
      case Step::Replace:
        steps.replaceFileFromTemplate(path, kOurs, kNoFields);
        break;
      case Step::WhereMissing:
        steps.writeFileWhereMissing(path, kOurs, "Fehler: ");
        break;
      case Step::TemplateWhereMissing:
        steps.writeTemplateFileWhereMissing(path, kOurs, kNoFields, "Fehler: ");
        break;
      case Step::FolderWhereMissing:
        steps.makeFolderWhereMissing(path, "Fehler: ");
        break;
    }
  };
}

struct Case {
  std::string what;
  Step step;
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
      {"a new file that appeared", Step::Replace, "x", nothing, [] { writeFile("x", "theirs"); },
       "Nicht geschrieben: x ist seit dem Plan entstanden und bleibt, wie es ist.\n", "theirs", kOurs},
      {"a replaced file written to", Step::Replace, "x", [] { writeFile("x", "mine"); },
       [] { writeFile("x", "theirs"); }, "Nicht ersetzt: x hat sich seit dem Plan geändert und bleibt, wie es ist.\n",
       "theirs", kOurs},
      {"a replaced file renamed over with the same size", Step::Replace, "x", [] { writeFile("x", "mine"); },
       [] { renameOver("x", "them"); }, "Nicht ersetzt: x hat sich seit dem Plan geändert und bleibt, wie es ist.\n",
       "them", kOurs},
      {"a replaced file gone", Step::Replace, "x", [] { writeFile("x", "mine"); }, [] { fs::remove("x"); },
       "Nicht ersetzt: x ist seit dem Plan verschwunden.\n", "", kOurs},
      {"a replaced file as the plan saw it", Step::Replace, "x", [] { writeFile("x", "mine"); }, nothing, "", kOurs,
       kOurs},
      {"a new file as the plan saw it", Step::Replace, "x", nothing, nothing, "", kOurs, kOurs},
      {"a file where missing that appeared", Step::WhereMissing, "x", nothing, [] { writeFile("x", "theirs"); },
       "Nicht geschrieben: x ist seit dem Plan entstanden und bleibt, wie es ist.\n", "theirs", "theirs"},
      {"a template file where missing that appeared", Step::TemplateWhereMissing, "x", nothing,
       [] { writeFile("x", "theirs"); }, "Nicht geschrieben: x ist seit dem Plan entstanden und bleibt, wie es ist.\n",
       "theirs", "theirs"},
      {"a file where missing that the plan saw there and is gone", Step::WhereMissing, "x",
       [] { writeFile("x", "mine"); }, [] { fs::remove("x"); }, "", kOurs, kOurs},
      {"a file where missing in the tool's folder, which the tool made", Step::WhereMissing, "tool/x", nothing,
       [] {
         fs::create_directory("tool");
         writeFile("tool/x", "the tool's");
       },
       "", "the tool's", "the tool's"},
      {"a replaced file in the tool's folder, which the tool made", Step::Replace, "tool/x", nothing,
       [] {
         fs::create_directory("tool");
         writeFile("tool/x", "the tool's");
       },
       "", kOurs, kOurs},
      {"a file where missing where a folder is", Step::WhereMissing, "x", [] { fs::create_directory("x"); }, nothing,
       "Nicht geschrieben: x ist ein Ordner.\n", "(folder)", "(folder)"},
      {"a folder where missing where a file is", Step::FolderWhereMissing, "x", [] { writeFile("x", "mine"); }, nothing,
       "Nicht angelegt: x ist eine Datei.\n", "mine", "mine"},
      {"a file where missing below a file", Step::WhereMissing, "file/x", [] { writeFile("file", "mine"); }, nothing,
       "Nicht geschrieben: file/x lässt sich nicht abfragen: Not a directory.\n", "", ""},
      // The plan said it cannot be written; the run keeps to that.
      {"a file where missing below a file that became a folder since", Step::WhereMissing, "file/x",
       [] { writeFile("file", "mine"); },
       [] {
         fs::remove("file");
         fs::create_directory("file");
       },
       "Nicht geschrieben: file/x lässt sich nicht abfragen: Not a directory.\n", "", kOurs},
      // A plain run would end in a fatal failure here.
      {"a replaced file below a file", Step::Replace, "file/x", [] { writeFile("file", "mine"); }, nothing,
       "Nicht geschrieben: file/x lässt sich nicht abfragen: Not a directory.\n", "", "(fatal)"},
      {"a replaced file where a folder is", Step::Replace, "x", [] { fs::create_directory("x"); }, nothing,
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

TEST(Doer, DoesNotWriteWhatThePlanDoesNotShow) {
  WorkingFolder folder;
  writeFile("a", "mine");
  const auto planned = [](Steps& steps) {
    steps.replaceFileFromTemplate("a", kOurs, kNoFields);
    steps.replaceFileFromTemplate("c", kOurs, kNoFields);
  };
  const std::vector<PlannedStep> plan = planSteps(planned);
  ::testing::internal::CaptureStdout();
  // The run has a step between the two that the plan lacks; the walk finds
  // the plan's steps on either side of it.
  const RunOutcome outcome = doSteps(
      [](Steps& steps) {
        steps.replaceFileFromTemplate("a", kOurs, kNoFields);
        steps.replaceFileFromTemplate("b", kOurs, kNoFields);
        steps.writeFileWhereMissing("d", kOurs, "Fehler: ");
        steps.makeFolderWhereMissing("e", "Fehler: ");
        steps.replaceFileFromTemplate("c", kOurs, kNoFields);
      },
      {.Plan = plan, .Root = folder.path, .KeepToPlan = true});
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
  std::function<void(Steps&)> failing;
  std::function<void()> meanwhile;
  bool keepToPlan;
  std::string out;  // everything the run says
};

TEST(Doer, WithStrictStopsAtTheFirstFailure) {
  auto nothing = [] {};
  const std::string tail = "; mit --strict wird nichts Weiteres ausgeführt oder geschrieben. Abbruch.\n";
  const std::vector<StrictCase> cases = {
      {"a failed command", nothing,
       [](Steps& s) {
         s.runCommand({.Program = "sh", .Arguments = {"-c", "exit 3"}, .Directory = "sub"});
       },
       nothing, false,
       "Fehler beim Ausführen des Befehls sh: exit status 3\n"
       "„Befehl in sub: sh -c 'exit 3'“ ist fehlgeschlagen" +
           tail},
      {"a file not written", [] { fs::create_symlink("gone/file", "link"); },
       [](Steps& s) { s.writeFileWhereMissing("link", "x", "Fehler beim Schreiben: "); }, nothing, false,
       "Fehler beim Schreiben: open link: No such file or directory\n"
       "„Datei neu: link“ ist fehlgeschlagen" +
           tail},
      {"a path that cannot be queried", [] { writeFile("file", ""); },
       [](Steps& s) { s.writeFileWhereMissing("file/x", "x", "Fehler: "); }, nothing, false,
       "„Datei nicht geschrieben: file/x (Abfrage scheitert: Not a directory)“: "
       "file/x lässt sich nicht abfragen: Not a directory" +
           tail},
      {"a file planted since the plan", nothing, [](Steps& s) { s.replaceFileFromTemplate("x", "x", kNoFields); },
       [] { writeFile("x", "theirs"); }, true,
       "„Datei neu: x“: x ist seit dem Plan entstanden und bleibt, wie es ist" + tail},
  };
  for (const StrictCase& c : cases) {
    SCOPED_TRACE(c.what);
    WorkingFolder folder;
    fs::create_directory("sub");
    c.before();
    const Taken run = planThenDo(
        [&](Steps& steps) {
          steps.announce("Los.\n");
          c.failing(steps);
          steps.runCommand({.Program = "sh", .Arguments = {"-c", "echo > ran"}});
          steps.writeFileWhereMissing("later", "x", "Fehler: ");
          steps.replaceFileFromTemplate("replaced", "x", kNoFields);
          steps.makeFolderWhereMissing("folder", "Fehler: ");
          steps.editManifest("package.json", {ManifestEntry::Proxy, 8800});
          steps.reportFailure("Error: ", "nothing to say");
          steps.announce("Fertig.\n");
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
    std::vector<bool> succeeded;
    const Taken run = planThenDo(
        [&](Steps& steps) {
          succeeded.push_back(steps.runCommand({.Program = "sh", .Arguments = {"-c", "true"}, .Makes = "made"}));
          succeeded.push_back(
              steps.runCommand({.Program = "sh", .Arguments = {"-c", "echo > there"}, .Makes = "there"}));
          succeeded.push_back(steps.runCommand({.Program = "sh", .Arguments = {"-c", "exit 3"}}));
          // Without telling, this one ends the run with a fatal failure.
          if (tells) steps.editManifest("package.json", {ManifestEntry::Proxy, 8800});
          steps.reportFailure("Kein Frontend: ", "der Ordner war nicht leer\x1b");
          steps.announceDone("Fertig.\n");
        },
        [] {}, /*keepToPlan=*/tells, /*strict=*/false, tells);
    std::vector<std::pair<std::string, std::string>> failures;
    for (const FailedStep& failed : run.outcome.Failures) failures.emplace_back(failed.Step, failed.Reason);
    // The plan took the same steps first, and answered true.
    ASSERT_EQ(succeeded.size(), 6U);
    succeeded.erase(succeeded.begin(), succeeded.begin() + 3);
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
      [](Steps& steps) {
        steps.runCommand({.Program = "sh", .Arguments = {"-c", "echo > ran"}});
        steps.writeFileWhereMissing("written", "x", "Fehler: ");
        steps.announce("Fertig.\n");
      },
      [] {}, /*keepToPlan=*/true, /*strict=*/true);
  EXPECT_EQ(run.out, "Fertig.\n");
  EXPECT_FALSE(run.outcome.SomethingFailed);
  EXPECT_FALSE(run.outcome.Stopped);
  EXPECT_TRUE(exists("ran"));
  EXPECT_TRUE(exists("written"));
}

}  // namespace
