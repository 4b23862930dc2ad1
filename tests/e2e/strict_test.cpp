// --strict stops at the first failure: a command that fails, a file not
// written, a file planted since the plan, a path whose status cannot be
// queried. One line names the step; nothing further runs, is written or
// said, the success message included; the status is 3. Without --strict the
// same runs with answer options go on to their end, say no success message
// either and end with 3 too. A run that --strict stopped shows no next
// steps; either ends with the account of its failed steps.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <vector>

#include "golden_plans.h"
#include "harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

const std::string kNothingMore = "; mit --strict wird nichts Weiteres ausgeführt oder geschrieben. Abbruch.\n";

// The project folder's name in a transcript, which differs from run to run.
std::string withRoot(std::string text, const std::string& root) {
  for (auto at = text.find(root); at != std::string::npos; at = text.find(root)) text.replace(at, root.size(), "ROOT");
  return text;
}

struct Case {
  std::string what;
  Args args;
  std::map<std::string, std::string> env;
  std::function<void(const std::string& dir)> before;
  std::string strictTail;                // what the strict run says after its start message
  std::vector<std::string> commandsRun;  // the programs the stand-ins logged, in order
  std::vector<std::string> notThere;     // what the strict run does not write
};

TEST(Strict, StopsAtTheFirstFailureOfEachKind) {
  const Args small = {"--kind", "a", "--name", "shop", "--server", "express", "--yes"};
  const Args medium = {"--kind", "b", "--name", "shop", "--server", "express", "--frontend", "cra", "--yes"};
  auto nothing = [](const std::string& /*dir*/) {};
  // The small project's development tools, its last command, as its golden
  // plan names them.
  const std::string devTools = goldenPlanCommands("a-express").back().line;
  ASSERT_NE(devTools.find(" --save-dev "), std::string::npos) << devTools;
  const std::vector<Case> cases = {
      {"the first command fails",
       small,
       {{"STANDIN_EXIT_npm", "1"}},
       nothing,
       "Fehler beim Ausführen des Befehls npm: exit status 1\n"
       "„Befehl in backend: npm init -y“ ist fehlgeschlagen" +
           kNothingMore,
       {"npm"},
       {"Dockerfile", "backend/tsconfig.json", ".gitignore"}},
      {"the last install fails",
       small,
       {{"STANDIN_SCRIPT_npm", "case \"$*\" in *--save-dev*) exit 7;; esac"}},
       nothing,
       "Fehler beim Ausführen des Befehls npm: exit status 7\n"
       "„" +
           devTools + "“ ist fehlgeschlagen" + kNothingMore,
       {"npm", "npm", "npm"},
       {"backend/tsconfig.json", "Dockerfile", ".gitignore"}},
      {"a file cannot be written",
       small,
       {},
       [](const std::string& dir) { ASSERT_EQ(::symlink("gone/file", (dir + "/.gitignore").c_str()), 0); },
       "Error writing .gitignore: open ROOT/.gitignore: No such file or directory\n"
       "„Datei neu: .gitignore“ ist fehlgeschlagen" +
           kNothingMore,
       {"npm", "npm", "npm"},
       {".dockerignore", ".vscode/tasks.json"}},
      {"a file planted since the plan",
       small,
       {{"STANDIN_SCRIPT_npm", "case \"$*\" in *--save-dev*) echo planted > Dockerfile;; esac"}},
       nothing,
       "„Datei neu: Dockerfile“: Dockerfile ist seit dem Plan entstanden und bleibt, wie es "
       "ist" +
           kNothingMore,
       {"npm", "npm", "npm"},
       {"docker-compose.yml", ".gitignore"}},
      {"a .vscode that is a file",
       small,
       {},
       [](const std::string& dir) { writeFile(dir + "/.vscode", "mine\n"); },
       "„Ordner nicht angelegt: .vscode (dort ist eine Datei)“: .vscode ist eine Datei" + kNothingMore,
       {"npm", "npm", "npm"},
       {".gitignore", ".dockerignore"}},
      // Without --strict the manifest edits that follow are not taken.
      {"create-react-app cannot run",
       medium,
       {{"STANDIN_EXIT_npx", "1"}, {"STANDIN_NO_APP", "1"}},
       nothing,
       "Fehler beim Ausführen des Befehls npx: exit status 1\n"
       "„Befehl in .: npx create-react-app@5.1.0 frontend --template cra-template-pwa-typescript@2.0.0“ ist "
       "fehlgeschlagen" +
           kNothingMore,
       {"npx"},
       {"backend", "Dockerfile"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    c.before(dir.path);
    Args args = c.args;
    // One command at a time: nothing of the backend has begun when the
    // frontend's tool fails (side by side: tests/e2e/side_by_side_test.cpp).
    args.insert(args.end(), {"--strict", "--jobs", "1"});
    RunResult result = run(dir.path, "", {.env = c.env, .args = args});
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.err, "");
    const std::string start = c.args[1] == "a" ? kSmallStart : kMediumStart;
    EXPECT_EQ(withRoot(beforeNextSteps(plainText(result.out)), dir.path), start + c.strictTail);
    EXPECT_EQ(plainText(result.out).find(kNextStepsHeading), std::string::npos) << plainText(result.out);
    const std::vector<std::string> stoppedAt = failedSteps(plainText(result.out));
    ASSERT_EQ(stoppedAt.size(), 1U) << plainText(result.out);
    std::vector<std::string> programs;
    for (const auto& command : loggedCommands(dir.path)) programs.push_back(command.front());
    EXPECT_EQ(programs, c.commandsRun);
    for (const auto& path : c.notThere) EXPECT_FALSE(exists(dir.path + "/" + path)) << path;

    TempDir plainDir;
    c.before(plainDir.path);
    RunResult plain = run(plainDir.path, "", {.env = c.env, .args = c.args});
    EXPECT_EQ(plain.exitStatus, 3) << plainText(plain.out) << plain.err;
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(plainText(plain.out).find("erfolgreich initialisiert"), std::string::npos) << plainText(plain.out);
    const std::vector<std::string> failed = failedSteps(plainText(plain.out));
    ASSERT_FALSE(failed.empty()) << plainText(plain.out);
    EXPECT_EQ(withRoot(failed.front(), plainDir.path), withRoot(stoppedAt.front(), dir.path))
        << "the first failure is the one --strict stops at";
  }
}

// Without answer options too: a piped dialogue with --strict stops at the
// first failure.
TEST(Strict, StopsAtTheFirstFailureWithPipedAnswers) {
  TempDir dir;
  RunResult result = run(dir.path, answers('b', "fastify"), {.env = {{"STANDIN_EXIT_rm", "1"}}, .args = {"--strict"}});
  EXPECT_EQ(result.exitStatus, 3);
  const std::string tail =
      "Fehler beim Ausführen des Befehls rm: exit status 1\n"
      "„Befehl in . (nur wenn frontend/.git vor dem Lauf fehlte): rm -rf ./frontend/.git“ ist fehlgeschlagen" +
      kNothingMore;
  ASSERT_GE(plainText(result.out).size(), tail.size());
  EXPECT_EQ(plainText(result.out).substr(plainText(result.out).size() - tail.size()), tail);
  EXPECT_EQ(loggedCommands(dir.path).size(), 2u) << "create-react-app and rm, nothing after";
  EXPECT_TRUE(failedSteps(plainText(result.out)).empty()) << "the account is for runs with answer options";
}

TEST(Strict, ARunWithoutFailureEndsAsAlways) {
  TempDir dir;
  RunResult result =
      run(dir.path, "", {.args = {"--kind", "a", "--name", "shop", "--server", "express", "--yes", "--strict"}});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(beforeNextSteps(plainText(result.out)), kSmallStart + kSmallDone);
  EXPECT_NE(plainText(result.out), kSmallStart + kSmallDone) << "the next steps follow";
}

}  // namespace
}  // namespace e2e
