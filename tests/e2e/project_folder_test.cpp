// A run with answer options as today's project: a folder of its own by
// name, the backend's scripts, the page named after the project, and the
// same commands and files from two runs of one release.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "golden_plans.h"
#include "harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

std::map<std::string, std::string> filesIn(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), dir).string()] = readFile(entry.path().string());
  }
  return files;
}

std::vector<std::string> entriesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

const Args kSmall = {"--kind", "a", "--server", "express", "--yes"};

// projektstart NAME makes ./NAME and lays the project down in it, named
// NAME unless --name says otherwise; its next steps begin with the cd.
TEST(ProjectFolder, IsMadeByNameAndHoldsTheProjectNamedAfterIt) {
  struct Case {
    Args args;
    std::string folder;
    std::string name;
  };
  const std::vector<Case> cases = {
      {{"shop", "--kind", "a", "--server", "express", "--yes"}, "shop", "shop"},
      {{"--kind", "a", "shop", "--name", "webshop", "--server", "express", "--yes"}, "shop", "webshop"},
      // after "--", one that begins with a hyphen; the name tidies to "x"
      {{"--kind", "a", "--server", "express", "--yes", "--", "-x"}, "-x", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    TempDir dir;
    const RunResult result = run(dir.path, "", {.args = c.args});
    EXPECT_EQ(result.exitStatus, 0) << plainText(result.out) << result.err;
    EXPECT_EQ(entriesIn(dir.path), std::vector<std::string>{c.folder});
    const std::string project = dir.path + "/" + c.folder;
    EXPECT_TRUE(isRegularFile(project + "/backend/src/index.ts"));
    EXPECT_NE(readFile(project + "/docker-compose.yml").find(c.name + "_container"), std::string::npos);
    EXPECT_NE(readFile(project + "/.projektstart.json").find("\"name\": \"" + c.name + "\""), std::string::npos);
    std::string first = kNextStepsHeading;
    first.append("  cd ").append(c.folder.starts_with('-') ? "./" : "").append(c.folder).append(" ");
    EXPECT_NE(plainText(result.out).find(first), std::string::npos) << plainText(result.out);
    // Each command ran in the new folder.
    EXPECT_EQ(loggedCommands(dir.path), goldenPlanWords("a-express"));
  }
}

// A plan makes no folder; it says it would, then plans as in an empty one.
TEST(ProjectFolder, APlanMakesNoFolder) {
  TempDir dir;
  Args args = {"-n", "shop"};
  args.insert(args.end(), kSmall.begin(), kSmall.end());
  const RunResult plan = run(dir.path, "", {.args = args});
  EXPECT_EQ(plan.exitStatus, 0) << plan.err;
  EXPECT_TRUE(entriesIn(dir.path).empty());
  const std::string first = "Plan (nichts wird ausgeführt, angelegt oder geschrieben):\n";
  const std::string folderLine = "  Ordner neu: shop (der Projektordner; alles Folgende darin)\n";
  ASSERT_TRUE(plainText(plan.out).starts_with(first + folderLine)) << plainText(plan.out);
  const std::string golden = readFile(goldenPlanPath("a-express"));
  EXPECT_EQ(first + plan.out.substr(first.size() + folderLine.size()), golden);

  // An existing folder is planned in as it is, with no such line.
  fs::create_directory(dir.path + "/shop");
  const RunResult there = run(dir.path, "", {.args = args});
  EXPECT_EQ(there.out, golden);
}

// A folder that holds files is the guard's, as the current folder is.
TEST(ProjectFolder, OneThatHoldsFilesIsGuarded) {
  TempDir dir;
  fs::create_directories(dir.path + "/shop");
  writeFile(dir.path + "/shop/Dockerfile", "FROM mine\n");
  Args args = {"shop"};
  args.insert(args.end(), kSmall.begin(), kSmall.end());
  const RunResult refused = run(dir.path, "", {.args = args});
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_NE(refused.err.find("Dockerfile"), std::string::npos) << refused.err;
  EXPECT_EQ(readFile(dir.path + "/shop/Dockerfile"), "FROM mine\n");
  EXPECT_TRUE(loggedCommands(dir.path).empty());
  args.emplace_back("--overwrite");
  EXPECT_EQ(run(dir.path, "", {.args = args}).exitStatus, 0);
  EXPECT_NE(readFile(dir.path + "/shop/Dockerfile"), "FROM mine\n");
}

// With the folder's name alone the dialogue asks the other questions, never
// the name, which the folder gave.
TEST(ProjectFolder, WithItsNameAloneTheDialogueAsksTheRest) {
  for (bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "on a terminal" : "piped");
    TempDir dir;
    const RunResult result = run(dir.path, "a\nexpress\n\n", {.args = {"shop"}, .terminal = terminal});
    EXPECT_EQ(result.exitStatus, 0) << plainText(result.out) << result.err;
    EXPECT_TRUE(plainText(result.out).starts_with(kMenu + kServerPrompt)) << plainText(result.out);
    EXPECT_EQ(plainText(result.out).find(kNamePrompt), std::string::npos);
    EXPECT_NE(readFile(dir.path + "/shop/docker-compose.yml").find("shop_container"), std::string::npos);
  }
}

// A run whose questions end without an answer takes away the folder it made
// for the project, and a plan the folder it planned in; a folder that was
// there stays, and so does one in which something appeared meanwhile.
TEST(ProjectFolder, QuestionsThatEndUnansweredLeaveNoFolderBehind) {
  struct Case {
    std::string name;
    Args args;
    bool folderThere;
  };
  const std::vector<Case> cases = {
      {"a run", {"shop"}, false},
      {"a plan", {"-n", "shop"}, false},
      {"a run in a folder that was there", {"shop"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TempDir temporary;
    if (c.folderThere) fs::create_directories(dir.path + "/shop");
    const RunResult result = run(dir.path, "a\n", {.env = {{"TMPDIR", temporary.path}}, .args = c.args});
    EXPECT_NE(result.exitStatus, 0) << plainText(result.out) << result.err;
    EXPECT_EQ(entriesIn(dir.path), c.folderThere ? std::vector<std::string>{"shop"} : std::vector<std::string>{})
        << result.out << result.err;
    if (c.folderThere) {
      EXPECT_TRUE(entriesIn(dir.path + "/shop").empty());
    }
    EXPECT_TRUE(entriesIn(temporary.path).empty());
  }
}

// The backend's package has the scripts the next steps use, set in npm's
// own text; the page of a Vite frontend is named after the project.
TEST(TodaysProject, TheBackendHasItsScriptsAndThePageTheProjectsName) {
  TempDir dir;
  const RunResult result =
      run(dir.path, "", {.args = {"--kind", "b", "--name", "shop-app", "--server", "fastify", "--yes"}});
  ASSERT_EQ(result.exitStatus, 0) << plainText(result.out) << result.err;
  EXPECT_EQ(readFile(dir.path + "/backend/package.json"),
            "{\n  \"name\": \"backend\",\n  \"version\": \"1.0.0\",\n  \"main\": \"index.js\",\n  \"scripts\": {\n"
            "    \"test\": \"jest\",\n    \"dev\": \"nodemon src/index.ts\",\n    \"build\": \"tsc\",\n"
            "    \"start\": \"node dist/index.js\"\n  },\n  \"keywords\": [],\n  \"author\": \"\",\n"
            "  \"license\": \"ISC\",\n  \"description\": \"\"\n}\n");
  const std::string page = readFile(dir.path + "/frontend/index.html");
  EXPECT_NE(page.find("    <title>shop-app</title>\n"), std::string::npos) << page;
  EXPECT_EQ(page.find("<title>frontend</title>"), std::string::npos);
  EXPECT_NE(plainText(result.out).find("  (cd backend && npm run dev) "), std::string::npos) << plainText(result.out);
  EXPECT_NE(plainText(result.out).find("  (cd frontend && npm run dev) "), std::string::npos) << plainText(result.out);

  // Where create-vite made no app, its page is not the run's to write.
  TempDir noApp;
  run(noApp.path, "",
      {.env = {{"STANDIN_NO_APP", "1"}},
       .args = {"--kind", "b", "--name", "shop-app", "--server", "fastify", "--yes"}});
  EXPECT_FALSE(exists(noApp.path + "/frontend/index.html"));
}

// Two runs of one release with the same answers run the same commands, word
// for word, and write the same files; --latest names no version.
TEST(TodaysProject, TwoRunsWithTheSameAnswersRunTheSameCommandsAndWriteTheSameFiles) {
  for (const PlannedKind& kind : plannedKinds()) {
    if (kind.name.ends_with("-git")) continue;
    SCOPED_TRACE(kind.name);
    Args args(kind.args.begin(), kind.args.end());
    std::erase(args, "-n");
    // One command at a time, in the plan's order.
    args.insert(args.end(), {"--jobs", "1"});
    TempDir first, second;
    ASSERT_EQ(run(first.path, "", {.args = args}).exitStatus, 0);
    ASSERT_EQ(run(second.path, "", {.args = args}).exitStatus, 0);
    EXPECT_EQ(loggedCommands(first.path), loggedCommands(second.path));
    EXPECT_EQ(filesIn(first.path), filesIn(second.path));
    EXPECT_EQ(loggedCommands(first.path), goldenPlanWords(kind.name));
    const bool latest = kind.name.ends_with("-latest");
    for (const auto& words : loggedCommands(first.path)) {
      const bool install = words.size() > 1 && words[0] == "npm" && words[1] == "install";
      if (!install) continue;
      EXPECT_EQ(std::find(words.begin(), words.end(), "--save-exact") != words.end(), !latest);
    }
  }
}

}  // namespace
}  // namespace e2e
