// projektstart update: a project made by the built program with answer
// options, edited by the user, then updated by the test program whose
// templates differ in known lines (tests/update/altered_templates.h): every
// outcome, the dry run, asking, the state file written last, an interrupted
// and a failed update, a project adopted, and the state of a newer program
// refused.

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using Tree = std::map<std::string, std::string>;

const std::string kAltered = PROJEKTSTART_ALTERED_BIN;
const Args kSmall = {"--kind", "a", "--name", "shop", "--server", "express", "--yes"};
const Args kMedium = {"--kind", "b", "--name", "shop", "--server", "fastify", "--frontend", "cra", "--yes"};

// The lines the test program's texts have instead of the shipped ones.
const std::string kDockerfileLine = "# Build-Phase\n";
const std::string kDockerfileNew = "# Build-Phase des Backends\n";
const std::string kListenLine = "console.log(`Server läuft auf Port ${Port}`);";
const std::string kListenNew = "console.log(`Server läuft auf Port ${Port} (bereit)`);";
const std::string kInstallLine = R"("command": "npm install",)";
const std::string kInstallNew = R"("command": "npm install --no-fund",)";
const std::string kTargetLine = R"("target": "es6",)";
const std::string kTargetNew = R"("target": "es2019",)";

// The user's edits.
const std::string kRouteLine = "// Serve static files";
const std::string kRouteMine = "// Mine: serve static files";
const std::string kInstallMine = R"("command": "npm install --no-audit",)";
const std::string kComposeMine = "\n# mine\n";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Every regular file below `dir`, by relative path.
Tree treeOf(const std::string& dir) {
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) tree[fs::relative(entry.path(), dir).string()] = readFile(entry.path().string());
  }
  return tree;
}

// A text as its golden file pins it (rendered for shop-app on the default
// ports).
std::string golden(const std::string& name) { return readFile(std::string(TEST_SOURCE_DIR) + "/unit/golden/" + name); }

RunResult update(const std::string& dir, const Args& args, RunSetup setup = {}) {
  setup.program = kAltered;
  setup.args = {"update"};
  setup.args.insert(setup.args.end(), args.begin(), args.end());
  return run(dir, "", setup);
}

// A small project made with options, then the user's edits: a line of the
// source far from the one the new version changes, the same line of the
// editor's task file that it changes, a line added to the Compose file,
// and the .dockerignore deleted.
void makeEditedSmallProject(const std::string& dir) {
  RunResult made = run(dir, "", {.args = kSmall});
  ASSERT_EQ(made.exitStatus, 0) << made.out << made.err;
  ASSERT_TRUE(exists(dir + "/.projektstart.json"));
  writeFile(dir + "/backend/src/index.ts", replaced(readFile(dir + "/backend/src/index.ts"), kRouteLine, kRouteMine));
  writeFile(dir + "/.vscode/tasks.json", replaced(readFile(dir + "/.vscode/tasks.json"), kInstallLine, kInstallMine));
  writeFile(dir + "/docker-compose.yml", readFile(dir + "/docker-compose.yml") + kComposeMine);
  fs::remove(dir + "/.dockerignore");
}

const std::string kSmallOutcomes =
    "  aktuell: backend/package.json\n"
    "  ersetzt: backend/tsconfig.json\n"
    "  zusammengeführt: backend/src/index.ts\n"
    "  ersetzt: Dockerfile\n"
    "  behalten, von dir geändert: docker-compose.yml\n"
    "  aktuell: .gitignore\n"
    "  bleibt gelöscht, von dir entfernt: .dockerignore\n"
    "  Konflikt: .vscode/tasks.json (1 Stelle markiert; VS Code liest die Datei erst ohne die Konfliktmarken "
    "wieder)\n"
    "  aktuell: .vscode/launch.json\n"
    "  neu: backend/.nvmrc\n"
    "  entfernt, wird nicht mehr geschrieben: backend/jest.config.js\n";

const std::string kHeading = "Update von projektstart " PROJEKTSTART_VERSION " auf " PROJEKTSTART_VERSION;

TEST(Update, ADryRunShowsEachOutcomeAndTheDiffAndWritesNothing) {
  TempDir dir;
  makeEditedSmallProject(dir.path);
  const Tree before = treeOf(dir.path);
  RunResult dry = update(dir.path, {"--dry-run"});
  EXPECT_EQ(dry.exitStatus, 0) << dry.err;
  EXPECT_EQ(dry.err, "");
  EXPECT_EQ(dry.out.substr(0, dry.out.find("--- ")), kHeading + " (nichts wird geschrieben):\n" + kSmallOutcomes);
  EXPECT_NE(
      dry.out.find("--- a/Dockerfile\n+++ b/Dockerfile\n@@ -1,4 +1,4 @@\n-" + kDockerfileLine + "+" + kDockerfileNew),
      std::string::npos)
      << dry.out;
  EXPECT_NE(dry.out.find("--- /dev/null\n+++ b/backend/.nvmrc\n@@ -0,0 +1 @@\n+22\n"), std::string::npos);
  EXPECT_NE(dry.out.find("--- a/backend/jest.config.js\n+++ /dev/null\n@@ -1,"), std::string::npos);
  EXPECT_NE(dry.out.find("+<<<<<<< deine Fassung\n"), std::string::npos);
  EXPECT_EQ(dry.out.find("docker-compose.yml\n+++"), std::string::npos) << "a kept file has no diff";
  EXPECT_EQ(treeOf(dir.path), before);
}

TEST(Update, ADryRunsDiffAppliedByPatchGivesWhatTheUpdateWrites) {
  // The diff is one that patch(1) reads: applied to a copy of the project,
  // it gives every file as the update writes it, the removed one removed.
  for (const bool medium : {false, true}) {
    SCOPED_TRACE(medium ? "medium" : "small");
    TempDir dir;
    if (medium) {
      ASSERT_EQ(run(dir.path, "", {.args = kMedium}).exitStatus, 0);
      writeFile(dir.path + "/backend/src/index.ts", readFile(dir.path + "/backend/src/index.ts") + "// mine\n");
    } else {
      makeEditedSmallProject(dir.path);
    }
    RunResult dry = update(dir.path, {"--dry-run"});
    ASSERT_EQ(dry.exitStatus, 0) << dry.out;
    const std::size_t diff = dry.out.find("--- ");
    ASSERT_NE(diff, std::string::npos) << dry.out;
    const std::string copy = dir.path + "/../patched";
    fs::copy(dir.path, copy, fs::copy_options::recursive);
    writeFile(dir.path + "/../dry-run.diff", dry.out.substr(diff));
    ASSERT_EQ(std::system(("patch -s -p1 -d " + copy + " < " + dir.path + "/../dry-run.diff").c_str()), 0)
        << dry.out.substr(diff);

    update(dir.path, {"--yes"});
    Tree updated = treeOf(dir.path);
    Tree patched = treeOf(copy);
    updated.erase(".projektstart.json");
    patched.erase(".projektstart.json");
    EXPECT_EQ(patched, updated);
  }
}

TEST(Update, ReplacesKeepsMergesMarksAndLeavesDeletedFilesDeleted) {
  TempDir dir;
  makeEditedSmallProject(dir.path);
  const Tree before = treeOf(dir.path);
  RunResult updated = update(dir.path, {"--yes"});
  EXPECT_EQ(updated.exitStatus, 1) << updated.out << updated.err;
  EXPECT_EQ(updated.out, kHeading + ":\n" + kSmallOutcomes +
                             "Konflikte, bitte auflösen (zwischen <<<<<<< und >>>>>>>, dann die Marken entfernen):\n"
                             "  .vscode/tasks.json\n");
  const Tree after = treeOf(dir.path);
  EXPECT_EQ(after.at("backend/tsconfig.json"), replaced(before.at("backend/tsconfig.json"), kTargetLine, kTargetNew));
  EXPECT_EQ(after.at("Dockerfile"), replaced(before.at("Dockerfile"), kDockerfileLine, kDockerfileNew));
  EXPECT_EQ(after.at("backend/src/index.ts"), replaced(before.at("backend/src/index.ts"), kListenLine, kListenNew));
  EXPECT_EQ(after.at("docker-compose.yml"), before.at("docker-compose.yml"));
  EXPECT_EQ(after.count(".dockerignore"), 0U);
  EXPECT_EQ(after.at("backend/.nvmrc"), "22\n");
  EXPECT_EQ(after.count("backend/jest.config.js"), 0U);
  // The conflict holds both lines and the one they came from; the label of
  // the new text names it by its hash.
  const std::string& tasks = after.at(".vscode/tasks.json");
  const std::size_t label = tasks.find(">>>>>>> projektstart " PROJEKTSTART_VERSION " (");
  ASSERT_NE(label, std::string::npos) << tasks;
  const std::string theirs = tasks.substr(label + 8, tasks.find('\n', label) - label - 8);
  EXPECT_EQ(theirs.size(), std::string("projektstart " PROJEKTSTART_VERSION " (").size() + 13) << theirs;
  EXPECT_EQ(tasks, replaced(before.at(".vscode/tasks.json"), "\t\t\t\t" + kInstallMine + "\n",
                            "<<<<<<< deine Fassung\n\t\t\t\t" + kInstallMine +
                                "\n||||||| projektstart " PROJEKTSTART_VERSION ", zuletzt geschrieben\n\t\t\t\t" +
                                kInstallLine + "\n=======\n\t\t\t\t" + kInstallNew + "\n>>>>>>> " + theirs + "\n"));

  // Run again: nothing more to write; the file with markers is left alone
  // and named until its conflict is resolved.
  const Tree marked = treeOf(dir.path);
  RunResult again = update(dir.path, {"--yes"});
  EXPECT_EQ(again.exitStatus, 1) << again.out;
  EXPECT_NE(again.out.find("  noch Konfliktmarken, bitte auflösen: .vscode/tasks.json"), std::string::npos);
  EXPECT_EQ(treeOf(dir.path), marked);

  // While the markers are there, --check does not call the project current.
  RunResult marks = update(dir.path, {"--check"});
  EXPECT_EQ(marks.exitStatus, 1) << marks.out;
  EXPECT_EQ(marks.out.find("Das Projekt ist aktuell."), std::string::npos) << marks.out;

  // Put back as the user had it before the update (git checkout): the merge
  // is still owed and offered again, not lost.
  writeFile(dir.path + "/.vscode/tasks.json", before.at(".vscode/tasks.json"));
  RunResult owed = update(dir.path, {"--check"});
  EXPECT_EQ(owed.exitStatus, 4) << owed.out;
  EXPECT_NE(owed.out.find("  Konflikt: .vscode/tasks.json"), std::string::npos) << owed.out;
  RunResult again2 = update(dir.path, {"--yes"});
  EXPECT_EQ(again2.exitStatus, 1) << again2.out;
  EXPECT_EQ(readFile(dir.path + "/.vscode/tasks.json"), tasks);

  // Resolved, with a line of the user's own: kept, and the update is done.
  const std::string mine = replaced(before.at(".vscode/tasks.json"), kInstallMine, R"("command": "npm ci",)");
  writeFile(dir.path + "/.vscode/tasks.json", mine);
  RunResult resolved = update(dir.path, {"--yes"});
  EXPECT_EQ(resolved.exitStatus, 0) << resolved.out;
  EXPECT_NE(resolved.out.find("  behalten, von dir geändert: .vscode/tasks.json\n"), std::string::npos) << resolved.out;
  EXPECT_EQ(readFile(dir.path + "/.vscode/tasks.json"), mine);
  RunResult check = update(dir.path, {"--check"});
  EXPECT_EQ(check.exitStatus, 0) << check.out;
  EXPECT_NE(check.out.find("Das Projekt ist aktuell.\n"), std::string::npos);
}

TEST(Update, CheckTellsWhetherAnUpdateIsAvailable) {
  TempDir dir;
  makeEditedSmallProject(dir.path);
  const Tree before = treeOf(dir.path);
  RunResult check = update(dir.path, {"--check"});
  EXPECT_EQ(check.exitStatus, 4) << check.out;
  EXPECT_EQ(check.out, kSmallOutcomes + "Ein Update ist verfügbar: projektstart update --dry-run zeigt es.\n");
  EXPECT_EQ(treeOf(dir.path), before);
  // The shipped program has nothing new for a project it made.
  RunResult same = run(dir.path, "", {.args = {"update", "--check"}});
  EXPECT_EQ(same.exitStatus, 0) << same.out;
}

TEST(Update, AFreshProjectOfEachKindIsCurrent) {
  // The update renders the files of a run that went well, whatever the
  // folder holds now: the frontend the tool made does not hide the files
  // that followed it.
  const std::vector<Args> cases = {
      kSmall, kMedium, {"--kind", "b", "--name", "shop", "--server", "express", "--frontend", "vite", "--yes"}};
  for (const Args& args : cases) {
    SCOPED_TRACE(args[1] + (args.size() > 7 ? " vite" : ""));
    TempDir dir;
    RunResult made = run(dir.path, "", {.args = args});
    ASSERT_EQ(made.exitStatus, 0) << made.out << made.err;
    const Tree before = treeOf(dir.path);
    RunResult check = run(dir.path, "", {.args = {"update", "--check"}});
    EXPECT_EQ(check.exitStatus, 0) << check.out;
    EXPECT_TRUE(check.out.ends_with("Das Projekt ist aktuell.\n")) << check.out;
    for (const std::string_view line : {"entfernt", "neu:", "ersetzt", "Fehler"}) {
      EXPECT_EQ(check.out.find(line), std::string::npos) << check.out;
    }
    RunResult updated = run(dir.path, "", {.args = {"update", "--yes"}});
    EXPECT_EQ(updated.exitStatus, 0) << updated.out;
    EXPECT_EQ(treeOf(dir.path), before);
  }
}

TEST(Update, AfterARunWhoseFrontendToolFailedTheProjectIsCurrentToo) {
  // The run left out what follows a frontend the tool did not make; the
  // update leaves it out as well, rather than lay it into that folder.
  const Args viteArgs = {"--kind",  "b",          "--name", "shop",  "--server",
                         "express", "--frontend", "vite",   "--yes", "--overwrite"};
  struct Case {
    std::string name;
    Args args;
    std::map<std::string, std::string> env;
    std::string before;  // a file of the user's in frontend/, when not empty
    std::vector<std::string> absent;
  };
  const std::vector<Case> cases = {
      {"create-react-app failed after making the app",
       kMedium,
       {{"STANDIN_EXIT_npx", "1"}},
       "",
       {"frontend/tsconfig.json", "frontend/src/react-app-env.d.ts", "frontend/.env.development"}},
      {"create-vite made nothing in a folder with files",
       viteArgs,
       {},
       "frontend/notes.txt",
       {"frontend/vite.config.ts"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (!c.before.empty()) {
      fs::create_directories(fs::path(dir.path + "/" + c.before).parent_path());
      writeFile(dir.path + "/" + c.before, "mine\n");
    }
    RunResult made = run(dir.path, "", {.env = c.env, .args = c.args});
    ASSERT_TRUE(exists(dir.path + "/.projektstart.json")) << made.out << made.err;
    const Tree before = treeOf(dir.path);
    RunResult check = run(dir.path, "", {.args = {"update", "--check"}});
    EXPECT_EQ(check.exitStatus, 0) << check.out;
    RunResult updated = run(dir.path, "", {.args = {"update", "--yes"}});
    EXPECT_EQ(updated.exitStatus, 0) << updated.out;
    EXPECT_EQ(treeOf(dir.path), before);
    for (const std::string& path : c.absent) EXPECT_FALSE(exists(dir.path + "/" + path)) << path;
  }
}

TEST(Update, WritesOnlyWithLeave) {
  struct Case {
    std::string name;
    bool terminal;
    std::string typed;
    int status;
    bool written;
    std::string tail;  // the end of the output
  };
  const std::vector<Case> cases = {
      {"piped, without --yes", false, "", 1, false, ""},
      {"on a terminal, not j", true, "n\n", 1, false,
       "Jetzt so aktualisieren? (j/N): Abbruch: nichts wurde geändert.\n"},
      {"on a terminal, j", true, "j\n", 1, true, "  .vscode/tasks.json\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    makeEditedSmallProject(dir.path);
    const Tree before = treeOf(dir.path);
    RunResult result = run(dir.path, c.typed, {.program = kAltered, .args = {"update"}, .terminal = c.terminal});
    EXPECT_EQ(result.exitStatus, c.status) << result.out << result.err;
    EXPECT_EQ(treeOf(dir.path) != before, c.written);
    EXPECT_TRUE(result.out.ends_with(c.tail)) << result.out;
    if (c.terminal) {
      EXPECT_NE(result.out.find("--- a/Dockerfile\n"), std::string::npos) << "the diff is shown first";
    }
    if (!c.terminal) {
      EXPECT_EQ(result.err,
                "projektstart: Abbruch, nichts wurde geändert; mit --yes schreibt update, --dry-run zeigt die "
                "Unterschiede.\n");
    }
  }
}

TEST(Update, AnInterruptedUpdateLeavesTheOldStateAndASecondOneCompletesIt) {
  TempDir straight;
  makeEditedSmallProject(straight.path);
  RunResult whole = update(straight.path, {"--yes"});
  ASSERT_EQ(whole.exitStatus, 1) << whole.out;

  for (const std::string stopAfter : {"1", "2", "4"}) {
    SCOPED_TRACE("stopped after file " + stopAfter);
    TempDir dir;
    makeEditedSmallProject(dir.path);
    const Tree before = treeOf(dir.path);
    RunResult stopped = update(dir.path, {"--yes"}, {.env = {{"PROJEKTSTART_TEST_STOP_AFTER", stopAfter}}});
    EXPECT_EQ(stopped.endSignal, SIGTERM) << stopped.out;
    const Tree between = treeOf(dir.path);
    EXPECT_EQ(between.at(".projektstart.json"), before.at(".projektstart.json"));
    EXPECT_NE(between, before) << "some files were written";
    EXPECT_EQ(between.count("backend/.nvmrc"), 0U) << "the later files were not";
    for (const auto& [path, content] : between) EXPECT_EQ(path.find(".projektstart-"), std::string::npos) << path;

    RunResult resumed = update(dir.path, {"--yes"});
    EXPECT_EQ(resumed.exitStatus, 1) << resumed.out;
    Tree done = treeOf(dir.path);
    Tree expected = treeOf(straight.path);
    // Both states owe the merge of the conflicted file; only the straight
    // one knows the user's bytes from before it.
    for (Tree* tree : {&done, &expected}) {
      const auto state = nlohmann::json::parse(tree->at(".projektstart.json"));
      EXPECT_EQ(
          state["files"][".vscode/tasks.json"]["merge"]["sha256"],
          nlohmann::json::parse(expected.at(".projektstart.json"))["files"][".vscode/tasks.json"]["merge"]["sha256"]);
      tree->erase(".projektstart.json");
    }
    EXPECT_EQ(done, expected);
  }
}

TEST(Update, AFileSavedWhileTheUpdateRunsIsLeftAsTheUserSavedIt) {
  // The update reads every file, shows its decisions, maybe waits for an
  // answer, then writes: the Dockerfile, which it would replace, is saved by
  // the user after the first file was written.
  TempDir dir;
  makeEditedSmallProject(dir.path);
  const Tree before = treeOf(dir.path);
  const std::string dockerfile = dir.path + "/Dockerfile";
  RunResult result = update(dir.path, {"--yes"}, {.env = {{"PROJEKTSTART_TEST_EDIT_AFTER_FIRST", dockerfile}}});
  EXPECT_EQ(result.exitStatus, 1) << result.out;
  EXPECT_NE(result.out.find("Fehler beim Schreiben von Dockerfile: die Datei hat sich geändert, seit update sie "
                            "gelesen hat; sie bleibt, wie sie ist\n"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(readFile(dockerfile), before.at("Dockerfile") + "# saved while the update ran\n");
  EXPECT_EQ(readFile(dir.path + "/.projektstart.json"), before.at(".projektstart.json"));
  // The next update sees the saved Dockerfile as the user's change and
  // merges the new line into it.
  RunResult again = update(dir.path, {"--yes"});
  EXPECT_NE(again.out.find("  zusammengeführt: Dockerfile\n"), std::string::npos) << again.out;
  const std::string merged = readFile(dockerfile);
  EXPECT_TRUE(merged.starts_with(kDockerfileNew)) << merged;
  EXPECT_TRUE(merged.ends_with("# saved while the update ran\n")) << merged;
}

TEST(Update, AFileThatCannotBeWrittenLeavesTheOldState) {
  // A file-size limit fails every write of a file larger than it, as a full
  // disk would, for root too.
  for (bool strict : {false, true}) {
    SCOPED_TRACE(strict ? "--strict" : "without --strict");
    TempDir dir;
    makeEditedSmallProject(dir.path);
    const Tree before = treeOf(dir.path);
    RunResult failed = update(dir.path, strict ? Args{"--yes", "--strict"} : Args{"--yes"}, {.fileSizeLimit = 100});
    EXPECT_EQ(failed.exitStatus, strict ? 3 : 1) << failed.out;
    EXPECT_NE(failed.out.find("Fehler beim Schreiben von backend/tsconfig.json: "), std::string::npos) << failed.out;
    // Without --strict the update goes on with the next files.
    EXPECT_EQ(failed.out.find("Fehler beim Schreiben von Dockerfile: ") != std::string::npos, !strict) << failed.out;
    EXPECT_NE(failed.out.find(".projektstart.json bleibt, wie es war."), std::string::npos);
    const Tree after = treeOf(dir.path);
    EXPECT_EQ(after.at(".projektstart.json"), before.at(".projektstart.json"));
    EXPECT_EQ(after.at("backend/tsconfig.json"), before.at("backend/tsconfig.json"));
    // The small new file fits: written without --strict, not after a stop.
    EXPECT_EQ(after.count("backend/.nvmrc"), strict ? 0U : 1U);
  }
}

TEST(Update, AProjectWithoutStateIsToldHowToAdoptIt) {
  TempDir dir;
  RunResult made = run(dir.path, answers('a'));
  ASSERT_EQ(made.exitStatus, 0);
  EXPECT_FALSE(exists(dir.path + "/.projektstart.json")) << "piped answers leave no state";
  RunResult refused = update(dir.path, {});
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_TRUE(refused.out.starts_with("Kein .projektstart.json in diesem Ordner")) << refused.out;
  EXPECT_TRUE(refused.out.ends_with(
      "\n  projektstart update --adopt --kind a --name shop-app --server express --backend-port 8800\n"))
      << refused.out;
}

// However long the lines that the answers are read from, the hint is made
// in one pass over them.
TEST(Update, AProjectWithoutStateWhoseLinesAreHugeIsToldHowToAdoptItAllTheSame) {
  TempDir dir;
  ASSERT_EQ(run(dir.path, answers('a')).exitStatus, 0);
  writeFile(dir.path + "/docker-compose.yml", "    container_name: " + std::string(40000, 'a') + "b\n");
  writeFile(dir.path + "/backend/src/index.ts",
            "import express from 'express';\n|| " + std::string(100000, '1') + ") : x;\n");
  const RunResult refused = run(dir.path, "", {.args = {"update"}});
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(refused.err, "");
  EXPECT_TRUE(refused.out.ends_with(
      "\n  projektstart update --adopt --kind a --name NAME --server express --backend-port PORT\n"))
      << refused.out.substr(0, 500);
}

TEST(Update, InAProjectsSubfolderItPointsToTheProject) {
  TempDir dir;
  ASSERT_EQ(run(dir.path, "", {.args = kSmall}).exitStatus, 0);
  const Tree before = treeOf(dir.path);
  for (const Args& args :
       {Args{"update"}, Args{"update", "--adopt", "--kind", "a", "--name", "shop", "--server", "express", "--yes"}}) {
    SCOPED_TRACE(args.size() > 1 ? "adopting" : "updating");
    RunResult refused = run(dir.path + "/backend/src", "", {.args = args});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(refused.out,
              "Kein .projektstart.json in diesem Ordner, aber in „../..“: Dort liegt das Projekt, projektstart "
              "update bitte dort starten.\n");
    // The harness keeps the run's input and the stand-ins' log beside the
    // folder it runs in, here inside the project.
    Tree after = treeOf(dir.path);
    after.erase("backend/stdin.txt");
    after.erase("backend/commands.log");
    EXPECT_EQ(after, before);
  }
}

TEST(Update, TheAdoptionItSuggestsTakesTheAnswersOfTheRun) {
  // Projects made with options whose state file is then removed, as one of
  // an older version has none: the suggested command, run as printed, finds
  // every file as the program writes it.
  const std::vector<Args> runs = {
      {"--kind", "a", "--name", "web", "--server", "fastify", "--backend-port", "9100"},
      {"--kind", "b", "--name", "shop-2", "--server", "express", "--frontend", "cra", "--backend-port", "8801",
       "--nginx-port", "8080", "--frontend-port", "3001"},
      {"--kind", "b", "--name", "pwa", "--server", "fastify", "--frontend", "vite", "--backend-port", "8800",
       "--nginx-port", "80", "--frontend-port", "5174"},
  };
  for (const Args& options : runs) {
    std::string madeWith;
    for (const std::string& word : options) madeWith += " " + word;
    SCOPED_TRACE(madeWith);
    TempDir dir;
    RunResult made = run(dir.path, "", {.args = options});
    ASSERT_EQ(made.exitStatus, 0) << made.out << made.err;
    fs::remove(dir.path + "/.projektstart.json");
    RunResult told = run(dir.path, "", {.args = {"update"}});
    EXPECT_EQ(told.exitStatus, 1);
    const std::string expected = "  projektstart update --adopt" + madeWith + "\n";
    ASSERT_TRUE(told.out.ends_with(expected)) << told.out;

    Args adopt;
    std::string word;
    for (char c : expected.substr(std::string("  projektstart ").size())) {
      if (c == ' ' || c == '\n') {
        adopt.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
    RunResult adopted = run(dir.path, "", {.args = adopt});
    EXPECT_EQ(adopted.exitStatus, 0) << adopted.out << adopted.err;
    EXPECT_EQ(adopted.out.find("weicht ab"), std::string::npos) << adopted.out;
    EXPECT_TRUE(adopted.out.ends_with("Übernommen: .projektstart.json geschrieben.\n")) << adopted.out;
  }
}

TEST(Update, AdoptingRecordsTheProjectAndKeepsOrReplacesWhatDiffers) {
  struct Case {
    std::string name;
    Args extra;
    bool terminal;
    std::string typed;
    bool composeReplaced;
  };
  const std::vector<Case> cases = {
      {"piped: kept", {}, false, "", false},
      {"--overwrite: replaced", {"--overwrite"}, false, "", true},
      // The backend's manifest is asked for first (npm's, without the
      // scripts of a run with options), then its source, the Dockerfile
      // and the .gitignore: a run without options wrote its own, which
      // differ from those of a run with options.
      {"on a terminal, n: kept", {}, true, "n\nn\nn\nn\nn\n", false},
      {"on a terminal, j: replaced", {}, true, "j\nj\nj\nj\nj\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_EQ(run(dir.path, answers('a', "express")).exitStatus, 0);
    const std::string compose = readFile(dir.path + "/docker-compose.yml");
    writeFile(dir.path + "/docker-compose.yml", compose + kComposeMine);
    fs::remove(dir.path + "/backend/jest.config.js");
    Args args = {"update", "--adopt", "--kind", "a", "--name", "shop-app", "--server", "express", "--backend-port", ""};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    RunResult adopted = run(dir.path, c.typed, {.args = args, .terminal = c.terminal});
    EXPECT_EQ(adopted.exitStatus, 0) << adopted.out << adopted.err;
    EXPECT_NE(adopted.out.find("  weicht ab: docker-compose.yml\n"), std::string::npos) << adopted.out;
    EXPECT_NE(adopted.out.find("  weicht ab: backend/src/index.ts\n"), std::string::npos) << adopted.out;
    // A run with options writes its own image, Compose file and .gitignore
    // too.
    EXPECT_NE(adopted.out.find("  weicht ab: Dockerfile\n"), std::string::npos) << adopted.out;
    EXPECT_NE(adopted.out.find("  weicht ab: .gitignore\n"), std::string::npos) << adopted.out;
    EXPECT_NE(adopted.out.find("  neu: backend/jest.config.js\n"), std::string::npos);
    EXPECT_TRUE(adopted.out.ends_with("Übernommen: .projektstart.json geschrieben.\n")) << adopted.out;
    if (c.terminal) {
      // The diff from the user's file to what the program writes, then the
      // question.
      EXPECT_NE(adopted.out.find("+++ b/docker-compose.yml\n"), std::string::npos) << adopted.out;
      EXPECT_NE(adopted.out.find("-# mine\n"), std::string::npos) << adopted.out;
      EXPECT_NE(adopted.out.find("\\ No newline at end of file\ndocker-compose.yml durch die Fassung von "
                                 "projektstart ersetzen? (j/N): "),
                std::string::npos)
          << adopted.out;
    }
    EXPECT_EQ(readFile(dir.path + "/docker-compose.yml"),
              c.composeReplaced ? golden("DockerComposeOptionRun") : compose + kComposeMine);
    EXPECT_TRUE(exists(dir.path + "/.projektstart.json"));

    // From now on the project is updated as one made with options.
    RunResult updated = update(dir.path, {"--yes"});
    EXPECT_NE(updated.out.find(c.composeReplaced ? "  aktuell: docker-compose.yml\n"
                                                 : "  behalten, von dir geändert: docker-compose.yml\n"),
              std::string::npos)
        << updated.out;
    // The Dockerfile kept counts as the user's own, which the new version
    // changes where it differs.
    EXPECT_NE(updated.out.find(c.composeReplaced ? "  ersetzt: Dockerfile\n"
                                                 : "  Konflikt: Dockerfile (1 Stelle markiert)\n"),
              std::string::npos)
        << updated.out;

    RunResult twice = run(dir.path, "", {.args = args});
    EXPECT_EQ(twice.exitStatus, 1);
    EXPECT_NE(twice.out.find("hat schon ein .projektstart.json"), std::string::npos);
  }
}

TEST(Update, AManifestIsMergedByItsEntries) {
  TempDir dir;
  ASSERT_EQ(run(dir.path, "", {.args = kMedium}).exitStatus, 0);
  // As npm rewrites it: another layout, a dependency added; and the user's
  // own proxy.
  const std::string manifest =
      "{\n    \"dependencies\": {\n        \"react\": \"^18.0.0\"\n    },\n    \"name\": \"frontend\",\n"
      "    \"port\": 3000,\n    \"proxy\": \"http://localhost:9999\",\n    \"scripts\": {\n"
      "        \"dev\": \"BROWSER=None react-scripts start\",\n"
      "        \"start\": \"BROWSER=None react-scripts start\"\n    }\n}\n";
  writeFile(dir.path + "/frontend/package.json", manifest);
  RunResult updated = update(dir.path, {"--yes"});
  EXPECT_EQ(updated.exitStatus, 0) << updated.out;
  EXPECT_NE(updated.out.find("  Einträge gesetzt: frontend/package.json (deine Einträge: proxy; entfernt: port)\n"),
            std::string::npos)
      << updated.out;
  // The rest of the file stays as npm wrote it.
  EXPECT_EQ(readFile(dir.path + "/frontend/package.json"), replaced(manifest, "    \"port\": 3000,\n", ""));
}

TEST(Update, AManifestKeepsItsNumbersAndLineEnds) {
  TempDir dir;
  ASSERT_EQ(run(dir.path, "", {.args = kMedium}).exitStatus, 0);
  // Written by a tool on Windows, with numbers a double would write
  // otherwise; the new version no longer sets the port.
  const std::string manifest =
      "{\r\n  \"name\": \"frontend\",\r\n  \"build\": 12345678901234567890123,\r\n  \"port\": 3000,\r\n"
      "  \"ratio\": 1.50,\r\n  \"proxy\": \"http://localhost:8800\",\r\n  \"scripts\": {\r\n"
      "    \"start\": \"BROWSER=None react-scripts start\"\r\n  }\r\n}\r\n";
  writeFile(dir.path + "/frontend/package.json", manifest);
  RunResult updated = update(dir.path, {"--yes"});
  EXPECT_EQ(updated.exitStatus, 0) << updated.out;
  EXPECT_EQ(readFile(dir.path + "/frontend/package.json"), replaced(manifest, "  \"port\": 3000,\r\n", ""))
      << updated.out;
}

TEST(Update, RefusesTheStateOfANewerProgram) {
  TempDir dir;
  ASSERT_EQ(run(dir.path, "", {.args = kSmall}).exitStatus, 0);
  const std::string state = readFile(dir.path + "/.projektstart.json");
  writeFile(dir.path + "/.projektstart.json",
            replaced(state, "\"version\": \"" PROJEKTSTART_VERSION "\"", R"("version": "99.0.0")"));
  const Tree before = treeOf(dir.path);
  RunResult refused = update(dir.path, {"--yes"});
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(refused.out, "Dieses Projekt hat projektstart 99.0.0 zuletzt aktualisiert, dies ist projektstart " +
                             std::string(PROJEKTSTART_VERSION) +
                             ": update geht nicht zu einer älteren Fassung zurück. Bitte projektstart 99.0.0 oder "
                             "neuer nehmen.\n");
  EXPECT_EQ(treeOf(dir.path), before);
}

TEST(Update, ARunWithOptionsLeavesTheStateLastAndPlansIt) {
  TempDir dir;
  RunResult dry =
      run(dir.path, "", {.args = {"--kind", "a", "--name", "shop", "--server", "express", "--yes", "--dry-run"}});
  EXPECT_TRUE(plainText(dry.out).ends_with("  Datei neu: .projektstart.json\n")) << dry.out;
  ASSERT_EQ(run(dir.path, "", {.args = kSmall}).exitStatus, 0);
  const std::string state = readFile(dir.path + "/.projektstart.json");
  // Every file the run wrote, with its bytes.
  for (const std::string path :
       {"Dockerfile", "docker-compose.yml", "backend/tsconfig.json", "backend/src/index.ts", "backend/jest.config.js",
        ".gitignore", ".dockerignore", ".vscode/tasks.json", ".vscode/launch.json"}) {
    EXPECT_NE(state.find("    \"" + path + "\": {\n      \"sha256\": \""), std::string::npos) << path;
  }
  RunResult again =
      run(dir.path, "",
          {.args = {"--kind", "a", "--name", "shop", "--server", "express", "--yes", "--overwrite", "--dry-run"}});
  EXPECT_TRUE(plainText(again.out).find("  Datei bearbeitet: .projektstart.json (Zustand für projektstart update)\n") !=
              std::string::npos)
      << again.out;
  // A second run leaves the files written only where missing alone; their
  // records stay, so that an update still takes them as the program's.
  ASSERT_EQ(
      run(dir.path, "", {.args = {"--kind", "a", "--name", "shop", "--server", "express", "--yes", "--overwrite"}})
          .exitStatus,
      0);
  EXPECT_EQ(readFile(dir.path + "/.projektstart.json"), state);
  // A run that --strict stopped at a failed command writes nothing after it,
  // the state included; without --strict the run goes on and leaves it.
  // Either ends with status 3.
  for (bool strict : {true, false}) {
    TempDir failing;
    Args args = kSmall;
    if (strict) args.emplace_back("--strict");
    const RunResult ended = run(failing.path, "", {.env = {{"STANDIN_EXIT_npm", "1"}}, .args = args});
    EXPECT_EQ(ended.exitStatus, 3) << ended.out;
    EXPECT_EQ(exists(failing.path + "/.projektstart.json"), !strict) << ended.out;
  }
  // A React Native project holds no file of the program's own.
  TempDir native;
  ASSERT_EQ(run(native.path, "", {.args = {"--kind", "c", "--name", "app", "--yes"}}).exitStatus, 0);
  EXPECT_FALSE(exists(native.path + "/.projektstart.json"));
}

TEST(Update, TheGeneratedIgnoreListDoesNotHideTheState) {
  if (!fs::exists("/usr/bin/git")) GTEST_SKIP() << "no git";
  TempDir dir;
  ASSERT_EQ(run(dir.path, "", {.args = kMedium}).exitStatus, 0);
  const std::string git = "cd '" + dir.path + "' && /usr/bin/git init -q . && /usr/bin/git check-ignore -q ";
  EXPECT_NE(std::system((git + ".projektstart.json").c_str()), 0) << "the state is not ignored";
  EXPECT_EQ(std::system((git + "backend/node_modules").c_str()), 0) << "the check itself works";
}

TEST(Update, MisusedCommandLinesEndWithStatus64) {
  const std::vector<Args> cases = {
      {"update", "--name", "x"}, {"--check"},         {"--adopt", "--kind", "a"}, {"update", "now"},
      {"--kind", "a", "update"}, {"update", "--git"}, {"update", "--overwrite"},
  };
  for (const Args& args : cases) {
    TempDir dir;
    RunResult misused = run(dir.path, "", {.args = args});
    EXPECT_EQ(misused.exitStatus, 64) << misused.err;
    EXPECT_TRUE(misused.err.ends_with("Siehe projektstart --help.\n")) << misused.err;
    EXPECT_TRUE(fs::is_empty(dir.path));
  }
}

}  // namespace
}  // namespace e2e
