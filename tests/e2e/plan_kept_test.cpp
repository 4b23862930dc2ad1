// What a run does is what its plan said, while the folder changes under it:
// a file that appears, changes or goes while npm runs is left as it is and
// the run says so, and counts it as a failed step, where an answer option or
// --yes drove it; a run without
// arguments replaces as it always did and says nothing new. A second run in
// the same folder stops before it asks, runs or writes anything. A .vscode
// that is a file is shown in the plan as what it is.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <vector>

#include "harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

const Args kSmall = {"--kind", "a", "--name", "shop", "--server", "express", "--yes", "--overwrite"};
const std::string kFolderBusy =
    "projektstart: in diesem Ordner läuft schon ein projektstart; nichts wurde geändert. Abbruch.\n";

// A stand-in npm that runs `script` while it installs the development tools,
// the last command of a small project.
std::map<std::string, std::string> whileInstalling(const std::string& script) {
  return {{"STANDIN_SCRIPT_npm", "case \"$*\" in *--save-dev*) " + script + ";; esac"}};
}

struct Planted {
  std::string what;
  std::vector<std::string> usersFiles;  // there before the run
  std::string script;                   // what happens while npm runs
  std::string line;                     // what the run says of it
  std::string path;
  std::string holds;  // what the path holds after the run; empty for nothing
};

TEST(PlannedFiles, WhatChangedSinceThePlanStaysAsItIsAndTheRunSaysSo) {
  const std::vector<Planted> cases = {
      {"a new file that appeared",
       {},
       "echo planted > Dockerfile",
       "Nicht geschrieben: Dockerfile ist seit dem Plan entstanden und bleibt, wie es ist.\n",
       "Dockerfile",
       "planted\n"},
      {"a file to replace that changed",
       {"Dockerfile"},
       "echo planted > Dockerfile",
       "Nicht ersetzt: Dockerfile hat sich seit dem Plan geändert und bleibt, wie es ist.\n",
       "Dockerfile",
       "planted\n"},
      {"a file to replace that was renamed over",
       {"docker-compose.yml"},
       "echo planted > new.yml && /bin/mv new.yml docker-compose.yml",
       "Nicht ersetzt: docker-compose.yml hat sich seit dem Plan geändert und bleibt, wie es ist.\n",
       "docker-compose.yml",
       "planted\n"},
      {"a file to replace that went",
       {"backend/src/index.ts"},
       "/bin/rm backend/src/index.ts",
       "Nicht ersetzt: backend/src/index.ts ist seit dem Plan verschwunden.\n",
       "backend/src/index.ts",
       ""},
      {"a file written where missing that appeared",
       {},
       "echo planted > .gitignore",
       "Nicht geschrieben: .gitignore ist seit dem Plan entstanden und bleibt, wie es ist.\n",
       ".gitignore",
       "planted\n"},
  };
  for (const Planted& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const auto& file : c.usersFiles) {
      fs::create_directories(fs::path(dir.path + "/" + file).parent_path());
      writeFile(dir.path + "/" + file, "the user's own\n");
    }
    RunResult result = run(dir.path, "", {.env = whileInstalling(c.script), .args = kSmall});
    // A step not taken is a failed one: no success message, the account of
    // it at the end, status 3.
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(beforeNextSteps(plainText(result.out)), support::concat(kSmallStart, c.line));
    const std::vector<std::string> account = failedSteps(plainText(result.out));
    ASSERT_EQ(account.size(), 1U) << plainText(result.out);
    const std::string why = c.line.substr(c.line.find(": ") + 2, c.line.size() - c.line.find(": ") - 4);
    EXPECT_TRUE(account[0].ends_with("“: " + why)) << account[0];
    EXPECT_NE(account[0].find(c.path), std::string::npos) << account[0];
    EXPECT_EQ(exists(dir.path + "/" + c.path) ? readFile(dir.path + "/" + c.path) : "", c.holds);
    // The other files are written as planned.
    EXPECT_TRUE(exists(dir.path + "/.vscode/tasks.json"));
  }
}

// The files that create-react-app lays down in its folder are its own: the
// plan cannot know them, and the set-up files written where missing keep what
// the tool made without a word.
TEST(PlannedFiles, WhatTheToolLaysDownInItsFolderIsNoSurprise) {
  TempDir dir;
  RunResult result =
      run(dir.path, "",
          {.env = {{"STANDIN_SCRIPT_npx", "echo '{}' > frontend/tsconfig.json"}},
           .args = {"--kind", "b", "--name", "shop", "--server", "express", "--frontend", "cra", "--yes"}});
  EXPECT_EQ(result.exitStatus, 0) << plainText(result.out) << result.err;
  EXPECT_EQ(beforeNextSteps(plainText(result.out)), kMediumStart + kMediumDone);
  EXPECT_EQ(readFile(dir.path + "/frontend/tsconfig.json"), "{}\n");
}

// A run without arguments replaces what is there as it always did, whatever
// appeared meanwhile, and its transcript is the one it always was.
TEST(PlannedFiles, ARunWithoutArgumentsReplacesAsSpecifiedAndSaysNothingNew) {
  const std::string input = answers('a');
  TempDir quiet;
  RunResult expected = run(quiet.path, input);
  ASSERT_EQ(expected.exitStatus, 0);
  for (const std::string script : {"echo planted > Dockerfile", "echo planted > .gitignore"}) {
    SCOPED_TRACE(script);
    TempDir dir;
    RunResult result = run(dir.path, input, {.env = whileInstalling(script)});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(plainText(result.out), plainText(expected.out));
    EXPECT_EQ(result.err, "");
  }
  TempDir replaced;
  RunResult result = run(replaced.path, input, {.env = whileInstalling("echo planted > Dockerfile")});
  EXPECT_EQ(readFile(replaced.path + "/Dockerfile"), readFile(quiet.path + "/Dockerfile"));
}

struct Second {
  std::string what;
  std::string command;  // the second run, as the stand-in's shell starts it
  int status;
  std::string says;  // the beginning of what it says
};

TEST(OneRunAtATime, ASecondRunInTheSameFolderStopsBeforeItAsksRunsOrWrites) {
  const std::string program = PROJEKTSTART_BIN;
  const std::vector<Second> cases = {
      {"with answer options", "\"$SECOND\" --kind a --name two --server fastify --yes --overwrite </dev/null", 1,
       kFolderBusy},
      {"without arguments", R"(printf 'a\ntwo\nfastify\n\n' | "$SECOND")", 1, kFolderBusy},
      // The plan changes nothing and takes no lock.
      {"as a dry run", "\"$SECOND\" -n --yes --kind a --name two --server fastify </dev/null", 0,
       "Plan (nichts wird ausgeführt, angelegt oder geschrieben):\n"},
  };
  for (const Second& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    auto env = whileInstalling(support::concat("STANDIN_SCRIPT_npm= ", c.command,
                                               R"( >"$STANDIN_LOG.second" 2>&1; echo $? >"$STANDIN_LOG.status")"));
    env["SECOND"] = program;
    RunResult first = run(dir.path, "", {.env = env, .args = kSmall});
    EXPECT_EQ(first.exitStatus, 0);
    EXPECT_EQ(beforeNextSteps(plainText(first.out)), kSmallStart + kSmallDone);
    const std::string log = fs::path(dir.path).parent_path().string() + "/commands.log";
    EXPECT_EQ(readFile(log + ".status"), std::to_string(c.status) + "\n");
    const std::string said = readFile(log + ".second");
    EXPECT_EQ(said.substr(0, c.says.size()), c.says);
    if (c.status != 0) {
      EXPECT_EQ(said, c.says);
    }
    // The first run's three commands, none of the second's.
    std::vector<std::string> commands;
    for (const auto& command : loggedCommands(dir.path)) commands.push_back(command.at(1));
    EXPECT_EQ(commands, (std::vector<std::string>{"init", "install", "install"}));
    EXPECT_NE(readFile(dir.path + "/docker-compose.yml").find("shop"), std::string::npos);
    EXPECT_NE(readFile(dir.path + "/backend/src/index.ts").find("express"), std::string::npos);
  }
}

// What a command leaves running after the run does not hold the folder.
TEST(OneRunAtATime, AProcessThatARunLeavesBehindHoldsNoLock) {
  TempDir dir;
  const std::string pidFile = fs::path(dir.path).parent_path().string() + "/leftover.pid";
  auto env = whileInstalling("/bin/sleep 60 </dev/null >/dev/null 2>&1 & echo $! >" + pidFile);
  RunResult first = run(dir.path, "", {.env = env, .args = kSmall});
  ASSERT_EQ(first.exitStatus, 0);
  const pid_t leftover = std::stoi(readFile(pidFile));
  RunResult second = run(dir.path, answers('a'));
  ::kill(leftover, SIGKILL);
  EXPECT_EQ(second.exitStatus, 0);
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(plainText(second.out).substr(plainText(second.out).size() - kSmallDone.size()), kSmallDone);
}

// The lock leaves nothing behind in the folder.
TEST(OneRunAtATime, TheLockLeavesNoFile) {
  TempDir dir;
  auto env = whileInstalling("/bin/ls -A >\"$STANDIN_LOG.during\"");
  RunResult result = run(dir.path, "", {.env = env, .args = kSmall});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(readFile(fs::path(dir.path).parent_path().string() + "/commands.log.during"), "backend\n");
}

// Where flock refuses the folder, the lock is a file in it, which no way out
// of the run leaves behind: each case runs with every flock failing, and
// the file is there while a tool runs and gone once the run has ended.
TEST(OneRunAtATime, WhereFlockRefusesTheFolderItsLockFileGoesOnEveryWayOut) {
#ifndef PROJEKTSTART_FLOCK_REFUSED
  GTEST_SKIP() << "no library here that makes flock refuse a folder";
#else
  struct Case {
    const char* what;
    Args args;
    std::string input;
    std::map<std::string, std::string> env;
    int status;  // -1 where the run ends by a signal
    int signal;
    bool toolRuns;  // and sees the lock's file
  };
  const std::string seen = "/bin/ls -A >>\"$STANDIN_LOG.during\"";
  const Args medium = {"--kind",  "b",          "--name", "shop",  "--server",
                       "express", "--frontend", "cra",    "--yes", "--overwrite"};
  const std::vector<Case> cases = {
      {"a completed run", kSmall, "", whileInstalling(seen), 0, 0, true},
      {"the input ends before the dialogue does", {}, "a\n", {}, 1, 0, false},
      {"a misuse that the dialogue finds", {"--kind", "c", "--server", "express"}, "", {}, 64, 0, false},
      {"a stop signal while npm runs", kSmall, "", whileInstalling(seen + "; kill -TERM $PPID"), -1, SIGTERM, true},
      {"a fatal failure", medium, "", {{"STANDIN_SCRIPT_npx", seen + "; echo '{' >frontend/package.json"}}, 2, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    auto env = c.env;
    env["LD_PRELOAD"] = PROJEKTSTART_FLOCK_REFUSED;
    const RunResult result = run(dir.path, c.input, {.env = env, .args = c.args});
    EXPECT_EQ(result.exitStatus, c.status) << plainText(result.out) << result.err;
    EXPECT_EQ(result.endSignal, c.signal);
    const std::string during = readFile(fs::path(dir.path).parent_path().string() + "/commands.log.during");
    if (c.toolRuns) {
      EXPECT_NE(during.find(".projektstart.lock\n"), std::string::npos) << during;
    }
    EXPECT_FALSE(exists(dir.path + "/.projektstart.lock"));
  }
#endif
}

TEST(PlannedFiles, AVscodeThatIsAFileIsShownAsWhatItIs) {
  const Args args = {"--kind", "a", "--name", "shop", "--server", "express", "--yes"};
  TempDir dir;
  writeFile(dir.path + "/.vscode", "mine\n");
  Args dry = args;
  dry.emplace_back("-n");
  RunResult plan = run(dir.path, "", {.args = dry});
  EXPECT_EQ(plan.exitStatus, 0);
  for (const std::string line :
       {"  Ordner nicht angelegt: .vscode (dort ist eine Datei)\n",
        "  Datei nicht geschrieben: .vscode/tasks.json (Abfrage scheitert: Not a directory)\n",
        "  Datei nicht geschrieben: .vscode/launch.json (Abfrage scheitert: Not a directory)\n"}) {
    EXPECT_NE(plainText(plan.out).find(line), std::string::npos) << line << plainText(plan.out);
  }
  EXPECT_EQ(plainText(plan.out).find("bleibt, weil vorhanden"), std::string::npos) << plainText(plan.out);
  EXPECT_EQ(plainText(plan.out).find("Schon vorhanden"), std::string::npos) << plainText(plan.out);

  // The run with options says so, and counts the three steps as failed;
  // one without arguments is silent, as ever.
  RunResult guarded = run(dir.path, "", {.args = args});
  EXPECT_EQ(guarded.exitStatus, 3);
  EXPECT_EQ(beforeNextSteps(plainText(guarded.out)),
            kSmallStart +
                "Nicht angelegt: .vscode ist eine Datei.\n"
                "Nicht geschrieben: .vscode/tasks.json lässt sich nicht abfragen: Not a directory.\n"
                "Nicht geschrieben: .vscode/launch.json lässt sich nicht abfragen: Not a directory.\n");
  EXPECT_EQ(
      failedSteps(plainText(guarded.out)),
      (std::vector<std::string>{"„Ordner nicht angelegt: .vscode (dort ist eine Datei)“: .vscode ist eine Datei",
                                "„Datei nicht geschrieben: .vscode/tasks.json (Abfrage scheitert: Not a directory)“: "
                                ".vscode/tasks.json lässt sich nicht abfragen: Not a directory",
                                "„Datei nicht geschrieben: .vscode/launch.json (Abfrage scheitert: Not a directory)“: "
                                ".vscode/launch.json lässt sich nicht abfragen: Not a directory"}));
  TempDir plain;
  writeFile(plain.path + "/.vscode", "mine\n");
  RunResult quiet = run(plain.path, answers('a'));
  EXPECT_EQ(quiet.exitStatus, 0);
  EXPECT_EQ(plainText(quiet.out).substr(plainText(quiet.out).find(kSmallStart)), kSmallStart + kSmallDone);
  EXPECT_EQ(readFile(plain.path + "/.vscode"), "mine\n");
}

}  // namespace
}  // namespace e2e
