// The planner and the doer over one table of every kind of step: the
// planner plans the list, in order, and touches nothing; the doer takes each
// step, in a scratch folder, and learns of the failures it goes on after.

#include "steps.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "doer.h"
#include "guard.h"
#include "planner.h"
#include "sample.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using support::readFile;
using support::WorkingFolder;
using support::writeFile;

const When kNever{.Text = "es so kommt", .Holds = [] { return false; }};
const When kHolds{.Text = "es so kommt", .Holds = [] { return true; }};
const Config kConfig = support::sampleConfig();
const auto kFields = ownedFields(templateFields(kConfig));
const std::string kManifest = R"({"name":"x","scripts":{}})";

// One kind of step, taken in the working folder.
struct Kind {
  std::string_view what;
  std::function<void()> prepare;                 // what is there before the step
  std::function<void(std::vector<Step>&)> take;  // adds the step to the list
  std::string planned;                           // its plan lines, "<root>" standing for the working folder
  // What the doer did: `out` is what it wrote on standard output.
  std::function<void(const std::string& out)> done;
  bool answers = true;  // whether the doer's step came out as done
  bool failed = false;  // the doer learns of a failure it went on after
};

const std::vector<Kind>& kinds() {
  static const std::vector<Kind> table = {
      {"a message", [] {}, [](std::vector<Step>& s) { add(s, say("Los geht's.\n")); }, "",
       [](const std::string& out) { EXPECT_EQ(out, "Los geht's.\n"); }},
      {"a command in a folder below the root", [] { fs::create_directory("sub"); },
       [](std::vector<Step>& s) {
         add(s, runCommand({.Program = "sh", .Arguments = {"-c", "pwd -P > where"}, .Directory = "sub"}));
       },
       "  Befehl in sub: sh -c 'pwd -P > where'\n",
       [](const std::string& out) {
         EXPECT_EQ(out, "");
         EXPECT_EQ(readFile("sub/where"), fs::current_path().string() + "/sub\n");
       }},
      {"a command whose words need quoting, laying down a folder that is there", [] { fs::create_directory("tool"); },
       [](std::vector<Step>& s) {
         add(s, runCommand({.Program = "sh",
                            .Arguments = {"-c", R"(echo "$@" > tool/words)", "sh", "it's", "a b", ""},
                            .ToolFolder = "tool"}));
       },
       R"(  Befehl in . (tool/ ist schon da, das Werkzeug legt es nicht neu an): sh -c 'echo "$@" > tool/words' sh 'it'\''s' 'a b' '')"
       "\n",
       [](const std::string& /*out*/) { EXPECT_EQ(readFile("tool/words"), "it's a b \n"); }},
      {"a command whose condition does not hold", [] {},
       [](std::vector<Step>& s) {
         add(s, runCommand({.Program = "sh", .Arguments = {"-c", "echo > ran"}}, {}, kNever));
       },
       "  Befehl in . (nur wenn es so kommt): sh -c 'echo > ran'\n",
       [](const std::string& out) {
         EXPECT_EQ(out, "");
         EXPECT_FALSE(support::exists("ran"));
       },
       /*answers=*/false},
      {"a command that fails", [] {},
       [](std::vector<Step>& s) {
         add(s, runCommand({.Program = "sh", .Arguments = {"-c", "exit 3"}}));
       },
       "  Befehl in .: sh -c 'exit 3'\n",
       [](const std::string& out) { EXPECT_EQ(out, "Fehler beim Ausführen des Befehls sh: exit status 3\n"); },
       /*answers=*/false, /*failed=*/true},
      {"folders made or the run stops", [] {},
       [](std::vector<Step>& s) { add(s, makeFoldersOrStop("made/deep", "Fehler: ")); }, "  Ordner neu: made/deep\n",
       [](const std::string& /*out*/) { EXPECT_TRUE(fs::is_directory("made/deep")); }},
      {"a folder where missing that is there", [] {},
       [](std::vector<Step>& s) { add(s, makeFolderWhereMissing(fs::current_path().string(), "Fehler: ")); },
       // The root itself is shown whole.
       "  Ordner bleibt, weil vorhanden: <root>\n", [](const std::string& out) { EXPECT_EQ(out, ""); }},
      {"a folder where missing", [] {},
       [](std::vector<Step>& s) { add(s, makeFolderWhereMissing("folder", "Fehler: ")); }, "  Ordner neu: folder\n",
       [](const std::string& /*out*/) { EXPECT_TRUE(fs::is_directory("folder")); }},
      {"a file replaced", [] { writeFile("there.txt", "mine"); },
       [](std::vector<Step>& s) { add(s, replaceFileFromTemplate("there.txt", "name {{.DirName}}", kFields)); },
       "  Datei ersetzt: there.txt\n",
       [](const std::string& /*out*/) { EXPECT_EQ(readFile("there.txt"), "name shop-app"); }},
      {"a file replaced where nothing is", [] {},
       [](std::vector<Step>& s) { add(s, replaceFileFromTemplate("new.txt", "x", {})); }, "  Datei neu: new.txt\n",
       [](const std::string& /*out*/) { EXPECT_EQ(readFile("new.txt"), "x"); }},
      {"a file where missing that is there", [] { writeFile("kept.txt", "mine"); },
       [](std::vector<Step>& s) { add(s, writeFileWhereMissing("kept.txt", "x", "Fehler: ")); },
       "  Datei bleibt, weil vorhanden: kept.txt\n",
       [](const std::string& out) {
         EXPECT_EQ(out, "");
         EXPECT_EQ(readFile("kept.txt"), "mine");
       }},
      {"a file where missing", [] {},
       [](std::vector<Step>& s) { add(s, writeFileWhereMissing("written.txt", "text\n", "Fehler: ")); },
       "  Datei neu: written.txt\n", [](const std::string& /*out*/) { EXPECT_EQ(readFile("written.txt"), "text\n"); }},
      // A link to a folder that is not there: the file cannot be written.
      {"a file where missing that cannot be written", [] { fs::create_symlink("gone/file", "link"); },
       [](std::vector<Step>& s) { add(s, writeFileWhereMissing("link", "x", "Fehler beim Schreiben: ")); },
       "  Datei neu: link\n",
       [](const std::string& out) { EXPECT_EQ(out, "Fehler beim Schreiben: open link: No such file or directory\n"); },
       /*answers=*/false, /*failed=*/true},
      {"a file where missing whose condition does not hold", [] {},
       [](std::vector<Step>& s) { add(s, writeFileWhereMissing("never.txt", "x", "Fehler: ", {}, kNever)); },
       "  Datei neu (nur wenn es so kommt): never.txt\n",
       [](const std::string& /*out*/) { EXPECT_FALSE(support::exists("never.txt")); }, /*answers=*/false},
      {"a template file where missing whose condition does not hold", [] {},
       [](std::vector<Step>& s) {
         add(s, writeTemplateFileWhereMissing("later.txt", "x", {}, "Fehler: ", {}, kNever));
       },
       "  Datei neu (nur wenn es so kommt): later.txt\n",
       [](const std::string& /*out*/) { EXPECT_FALSE(support::exists("later.txt")); }, /*answers=*/false},
      {"a template file where missing whose condition holds", [] {},
       [](std::vector<Step>& s) {
         add(s,
             writeTemplateFileWhereMissing("rendered.txt", "port {{.BackendPort}}", kFields, "Fehler: ", {}, kHolds));
       },
       "  Datei neu (nur wenn es so kommt): rendered.txt\n",
       [](const std::string& /*out*/) { EXPECT_EQ(readFile("rendered.txt"), "port 8800"); }},
      {"the manifest's proxy", [] { writeFile("package.json", kManifest); },
       [](std::vector<Step>& s) {
         add(s, editManifest("package.json", {ManifestEntry::Proxy, 8800}));
       },
       "  Datei bearbeitet: package.json (proxy)\n",
       [](const std::string& /*out*/) {
         EXPECT_EQ(readFile("package.json"),
                   "{\n  \"name\": \"x\",\n  \"proxy\": \"http://localhost:8800\",\n  \"scripts\": {}\n}");
       }},
      {"the manifest's start script", [] { writeFile("package.json", kManifest); },
       [](std::vector<Step>& s) { add(s, editManifest("package.json", {ManifestEntry::StartScript})); },
       "  Datei bearbeitet: package.json (scripts.start)\n",
       [](const std::string& /*out*/) {
         EXPECT_EQ(
             readFile("package.json"),
             "{\n  \"name\": \"x\",\n  \"scripts\": {\n    \"start\": \"BROWSER=None react-scripts start\"\n  }\n}");
       }},
      {"the manifest's port", [] { writeFile("package.json", kManifest); },
       [](std::vector<Step>& s) {
         add(s, editManifest("package.json", {ManifestEntry::Port, 3000}));
       },
       "  Datei bearbeitet: package.json (port)\n",
       [](const std::string& /*out*/) {
         EXPECT_EQ(readFile("package.json"), "{\n  \"name\": \"x\",\n  \"port\": 3000,\n  \"scripts\": {}\n}");
       }},
      {"a failure learned on the way", [] {},
       [](std::vector<Step>& s) { add(s, reportFailure("Error getting current directory: ", "getcwd: gone")); }, "",
       [](const std::string& out) { EXPECT_EQ(out, "Error getting current directory: getcwd: gone\n"); },
       /*answers=*/true, /*failed=*/true},
  };
  return table;
}

// Every file below the working folder with its content, and every folder.
std::map<std::string, std::string> tree() {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(".")) {
    entries[entry.path().string()] = entry.is_directory() ? "(folder)" : readFile(entry.path().string());
  }
  return entries;
}

TEST(Planner, RecordsEveryKindOfStepInOrderAndTouchesNothing) {
  WorkingFolder folder;
  std::string expected;
  for (const Kind& kind : kinds()) {
    kind.prepare();
    expected += kind.planned;
  }
  expected.replace(expected.find("<root>"), 6, folder.path);
  const auto before = tree();

  std::vector<Step> steps;
  for (const Kind& kind : kinds()) kind.take(steps);
  ::testing::internal::CaptureStdout();
  const std::vector<PlannedStep> plan = planSteps(steps, folder.path);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

  EXPECT_EQ(planText(plan, folder.path), expected);
  const AlreadyThere there = alreadyThere(plan, folder.path);
  EXPECT_EQ(there.Replaced, (std::vector<std::string>{"there.txt"}));
  EXPECT_EQ(there.Edited, (std::vector<std::string>{"package.json"}));
  ASSERT_EQ(there.Folders.size(), 1u);
  EXPECT_EQ(there.Folders[0].Folder, "tool/");
  EXPECT_EQ(there.Folders[0].Tool, "sh -c");
  EXPECT_EQ(tree(), before);
}

TEST(Doer, TakesEveryKindOfStepAndLearnsOfFailures) {
  for (const Kind& kind : kinds()) {
    SCOPED_TRACE(kind.what);
    WorkingFolder folder;
    kind.prepare();
    std::vector<Step> steps;
    kind.take(steps);
    ::testing::internal::CaptureStdout();
    const RunOutcome run = doSteps(steps);
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(run.Outcomes.size(), 1U);
    EXPECT_EQ(run.Outcomes[0] == StepOutcome::Yes, kind.answers);
    EXPECT_EQ(run.SomethingFailed, kind.failed);
    kind.done(out);
  }
}

TEST(Doer, AFolderItCannotMakeStopsTheRunWithStatus1) {
  GTEST_FLAG_SET(death_test_style, "fast");
  WorkingFolder folder;
  writeFile("backend", "");
  EXPECT_EXIT(doSteps({makeFoldersOrStop("backend/src", "Fehler: ")}), ::testing::ExitedWithCode(1), "");
  EXPECT_TRUE(fs::is_regular_file("backend"));
}

}  // namespace
