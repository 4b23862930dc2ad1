// How commands run and how their failures reach the user.

#include <gtest/gtest.h>

#include <vector>

#include "harness.h"

namespace e2e {
namespace {

// What the program prints before it starts npx. Most tests below compare the whole output with
// this plus a tail, so any extra line fails them.
const std::string kHead = kMenu + kNamePrompt + kReactNativeStart;

TEST(Runner, AMissingProgramIsReportedAndTheRunEndsWell) {
  TempDir dir;
  // Made beside the project folder, so that the search path names a directory that exists but
  // holds no npx.
  std::string empty = dir.path + "/../no-tools";
  std::filesystem::create_directory(empty);
  RunResult result = run(dir.path, "c\nshop-app\n", {.env = {{"PATH", empty}}});
  // A command that fails is only reported; the program's own status stays 0.
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out,
            kHead + "Fehler beim Ausführen des Befehls npx: exec: \"npx\": executable file not found in $PATH\n");
}

TEST(Runner, AnEmptySearchPathIsTheNotFoundCase) {
  TempDir dir;
  // An empty PATH as a whole names no directory, unlike an empty element beside a colon, which the
  // next test covers.
  RunResult result = run(dir.path, "c\nshop-app\n", {.env = {{"PATH", ""}}});
  EXPECT_EQ(result.out,
            kHead + "Fehler beim Ausführen des Befehls npx: exec: \"npx\": executable file not found in $PATH\n");
}

TEST(Runner, AMatchRelativeToTheCurrentDirectoryIsNotRun) {
  TempDir dir;
  makeStandIns(dir.path, {"npx"});
  // An empty element before or after the colon means the current directory, just as "." does. All
  // three spellings must lead to the refusal, not to "not found".
  for (const std::string& searchPath : {std::string(":/nonexistent"), std::string("."), std::string("/nonexistent:")}) {
    RunResult result = run(dir.path, "c\nshop-app\n", {.env = {{"PATH", searchPath}}});
    EXPECT_EQ(result.out,
              kHead +
                  "Fehler beim Ausführen des Befehls npx: exec: \"npx\": cannot run executable found relative "
                  "to current directory\n")
        << searchPath;
    // The message alone would not prove that npx stayed unstarted; the empty log does.
    EXPECT_TRUE(loggedCommands(dir.path).empty());
  }
}

TEST(Runner, FailureLineFollowsTheChildsOwnOutput) {
  TempDir dir;
  RunResult result =
      run(dir.path, "c\nshop-app\n",
          {.env = {{"STANDIN_SCRIPT_npx", "echo child says hello; echo on stderr >&2"}, {"STANDIN_EXIT_npx", "1"}}});
  EXPECT_EQ(result.exitStatus, 0);
  // The child writes to the same output, so the program's own text has to be out before the child
  // starts, or the order would differ. The failure line belongs to standard output; standard error
  // holds the child's line alone.
  EXPECT_EQ(result.out, kHead + "child says hello\nFehler beim Ausführen des Befehls npx: exit status 1\n");
  EXPECT_EQ(result.err, "on stderr\n");
}

TEST(Runner, ExitStatusAndSignalAreNamed) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string tail;
  };
  // The script's shell kills itself through $$. A signal has to be named as such, not turned into
  // a shell-style status like 137 (128 + 9).
  const std::vector<Case> cases = {
      {{{"STANDIN_EXIT_npx", "42"}}, "exit status 42"},
      {{{"STANDIN_SCRIPT_npx", "kill -KILL $$"}}, "signal: Killed"},
      {{{"STANDIN_SCRIPT_npx", "kill -TERM $$"}}, "signal: Terminated"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    RunResult result = run(dir.path, "c\nshop-app\n", {.env = c.env});
    EXPECT_EQ(result.out, kHead + "Fehler beim Ausführen des Befehls npx: " + c.tail + "\n");
    EXPECT_EQ(result.exitStatus, 0);
  }
}

TEST(Runner, ProgramsThatCannotBeStartedAreReportedWithTheirPath) {
  TempDir dir;
  std::string tools = dir.path + "/../tools";
  std::filesystem::create_directory(tools);
  writeFile(tools + "/npx", "this is not a program\n");
  // Without the execute bit the file would not count as a program, and the failure at exec would
  // not be reached.
  std::filesystem::permissions(tools + "/npx", std::filesystem::perms::owner_all);
  RunResult result = run(dir.path, "c\nshop-app\n", {.env = {{"PATH", tools}}});
  // The path appears as PATH spells it, "/../" included. The text has no "#!" line, and it must
  // not be handed to a shell instead, as execvp would do.
  EXPECT_EQ(result.out,
            kHead + "Fehler beim Ausführen des Befehls npx: fork/exec " + tools + "/npx: Exec format error\n");
}

TEST(Runner, ChildReadsTheNullDeviceAndGetsNoInheritedFiles) {
  TempDir dir;
  // The answers after the name must stay unread by the child.
  RunResult result = run(dir.path, "c\nshop-app\nsecret\n",
                         {.env = {{"STANDIN_SCRIPT_npx",
                                   "if read line; then echo \"read: $line\"; else echo 'stdin: end'; fi; "
                                   "if [ -e /dev/fd/9 ]; then echo 'fd 9: open'; else echo 'fd 9: closed'; fi"}}});
  // Reading the null device ends at once, hence "stdin: end"; a child sharing the program's input
  // could print the answer "secret" instead.
  EXPECT_EQ(result.out, kHead + "stdin: end\nfd 9: closed\n");
}

TEST(Runner, ThePathIsSearchedInOrder) {
  TempDir dir;
  std::string first = dir.path + "/../first";
  std::string second = dir.path + "/../second";
  std::filesystem::create_directories(first + "/npx");  // a directory is no program
  makeStandIns(second, {"npx"});
  RunResult result = run(dir.path, "c\nshop-app\n", {.env = {{"PATH", first + ":" + second}}});
  EXPECT_EQ(result.out, kHead);
  EXPECT_EQ(loggedCommands(dir.path).size(), 1u);
}

}  // namespace
}  // namespace e2e
