#include "exec.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "signals.h"
#include "support.h"

namespace {

using support::concat;
using support::readFile;
using support::ScratchDir;

void makeFile(const std::string& path, mode_t mode) {
  std::ofstream(path) << "#!/bin/sh\nexit 0\n";
  ::chmod(path.c_str(), mode);
}

struct ExecLookPath : ::testing::Test {
  ScratchDir dir;
  std::string found;
  void SetUp() override {
    for (const char* name : {"a", "b", "c", "npm"}) std::filesystem::create_directory(dir / name);
  }
};

TEST_F(ExecLookPath, TakesTheFirstExecutableFileInSearchPathOrder) {
  makeFile(dir / "b/npm", 0755);
  makeFile(dir / "c/npm", 0755);
  // a/npm is a directory, b/npm the first real match.
  std::filesystem::create_directory(dir / "a/npm");
  std::string searchPath = dir / "a" + ":" + dir / "b" + ":" + dir / "c";
  EXPECT_EQ(lookPath("npm", searchPath, found), std::nullopt);
  EXPECT_EQ(found, dir / "b/npm");
}

TEST_F(ExecLookPath, SkipsFilesThatMayNotBeExecuted) {
  makeFile(dir / "a/npm", 0644);
  makeFile(dir / "b/npm", 0755);
  EXPECT_EQ(lookPath("npm", dir / "a" + ":" + dir / "b", found), std::nullopt);
  EXPECT_EQ(found, dir / "b/npm");
}

TEST_F(ExecLookPath, ReportsAProgramNoEntryHolds) {
  const std::string notFound = "exec: \"npm\": executable file not found in $PATH";
  EXPECT_EQ(lookPath("npm", "", found), notFound);
  EXPECT_EQ(lookPath("npm", dir / "a", found), notFound);
  makeFile(dir / "a/npm", 0644);
  EXPECT_EQ(lookPath("npm", dir / "a", found), notFound);
}

TEST_F(ExecLookPath, RefusesAMatchInARelativeDirectory) {
  const std::string relative = "exec: \"npm\": cannot run executable found relative to current directory";
  makeFile(dir / "b/npm", 0755);
  makeFile(dir / "c/npm", 0755);
  std::string previous = std::filesystem::current_path().string();
  // In c, both an empty entry and "." find c/npm first.
  ASSERT_EQ(::chdir((dir / "c").c_str()), 0);
  // (concat: GCC 12 wrongly warns of an overlap in "literal" + a string.)
  EXPECT_EQ(lookPath("npm", concat(":", dir / "b"), found), relative);
  EXPECT_EQ(lookPath("npm", concat(".:", dir / "b"), found), relative);
  EXPECT_EQ(lookPath("npm", concat("/nonexistent::", dir / "b"), found), relative);
  EXPECT_EQ(lookPath("npm", dir / "b" + ":", found), std::nullopt) << "an absolute match earlier wins";
  EXPECT_EQ(found, dir / "b/npm");
  // A relative directory entry.
  ASSERT_EQ(::chdir(dir.path.c_str()), 0);
  EXPECT_EQ(lookPath("npm", "c:" + dir / "b", found), relative);
  ASSERT_EQ(::chdir(previous.c_str()), 0);
}

}  // namespace

namespace {

// Runs execCommand with PATH set to `searchPath` and gives what it wrote to
// standard output.
std::string runCapturingOutput(const std::string& searchPath, const std::string& name,
                               const std::vector<std::string>& arg, const ScratchDir& dir) {
  std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", searchPath.c_str(), 1);
  std::string outPath = dir / "stdout.txt";
  int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int keep = ::dup(1);
  ::dup2(out, 1);
  execCommand(name, arg);
  ::dup2(keep, 1);
  ::close(keep);
  ::close(out);
  ::setenv("PATH", saved.c_str(), 1);
  return readFile(outPath);
}

TEST(ExecCommand, EachArgumentReachesTheChildAsOneUnchangedWord) {
  ScratchDir dir;
  std::string tool = dir / "tool";
  std::ofstream(tool) << "#!/bin/sh\n"
                         "for word in \"$0\" \"$@\"; do printf '[%s]\\n' \"$word\"; done > \"" +
                             dir / "words.txt" + "\"\n";
  ::chmod(tool.c_str(), 0755);
  std::string output = runCapturingOutput(dir.path, "tool", {"a b", "\"quoted\"", "*", "$HOME", "", "it's"}, dir);
  EXPECT_EQ(output, "") << "nothing of the runner's own on success";
  std::string words = readFile(dir / "words.txt");
  // A script sees its own path as $0.
  EXPECT_EQ(words, "[" + tool + "]\n[a b]\n[\"quoted\"]\n[*]\n[$HOME]\n[]\n[it's]\n");
}

// The caller gets the failure's text, as the failure line shows it, or
// nothing for a command that succeeded.
TEST(ExecCommand, TellsItsCallerHowTheCommandFailed) {
  ScratchDir dir;
  for (const auto& [name, script, failure] :
       {std::tuple{"ok", "exit 0", Failure{}}, std::tuple{"fails", "exit 3", Failure{"exit status 3"}},
        std::tuple{"killed", "kill -9 $$", Failure{std::string("signal: ") + ::strsignal(SIGKILL)}}}) {
    std::ofstream(dir / name) << "#!/bin/sh\n" << script << "\n";
    ::chmod((dir / name).c_str(), 0755);
    std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", dir.path.c_str(), 1);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(execCommand(name, {}), failure) << name;
    EXPECT_EQ(execCommand("missing", {}), "exec: \"missing\": executable file not found in $PATH");
    ::testing::internal::GetCapturedStdout();
    ::setenv("PATH", saved.c_str(), 1);
  }
}

// The variables named to be left out are missing in the child, whichever
// way it is run; every other one, a longer name that starts with one of
// them included, reaches it unchanged.
TEST(ExecCommand, TheChildGetsTheEnvironmentLessTheVariablesNamed) {
  ScratchDir dir;
  const std::string seen = dir / "seen";
  std::ofstream(dir / "tool") << "#!/bin/sh\n"
                                 "printf '%s|%s|%s|%s\\n' \"${KEEP-unset}\" \"${DROP-unset}\" \"${DROP_TOO-unset}\" "
                                 "\"${DROPPED-unset}\" >>\""
                              << seen << "\"\n";
  ::chmod((dir / "tool").c_str(), 0755);
  const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", dir.path.c_str(), 1);
  ::setenv("KEEP", "k", 1);
  ::setenv("DROP", "d", 1);
  ::setenv("DROP_TOO", "", 1);
  ::setenv("DROPPED", "x", 1);
  constexpr std::array<std::string_view, 2> without = {"DROP", "DROP_TOO"};
  EXPECT_EQ(execCommand("tool", {}, "", without), std::nullopt);
  EXPECT_EQ(askCommand("tool", {}, "", without), std::nullopt);
  EXPECT_EQ(execCommand("tool", {}), std::nullopt);
  for (const char* name : {"KEEP", "DROP", "DROP_TOO", "DROPPED"}) ::unsetenv(name);
  ::setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(readFile(seen), "k|unset|unset|x\nk|unset|unset|x\nk|d||x\n");
}

TEST(ExecCommand, FailureLineNamesTheProgramAsPassedAndNoArgument) {
  ScratchDir dir;
  std::string tool = dir / "npx";
  std::ofstream(tool) << "#!/bin/sh\nexit 1\n";
  ::chmod(tool.c_str(), 0755);
  EXPECT_EQ(runCapturingOutput(dir.path, "npx", {"--secret-argument"}, dir),
            "Fehler beim Ausführen des Befehls npx: exit status 1\n");
}

}  // namespace

namespace {

// Puts `script` on PATH as `name` for the rest of this process.
void toolOnPath(const ScratchDir& dir, const std::string& name, const std::string& script) {
  std::ofstream(dir / name) << "#!/bin/sh\n" << script << "\n";
  ::chmod((dir / name).c_str(), 0755);
  ::setenv("PATH", (dir.path + ":/bin:/usr/bin").c_str(), 1);
}

// Started with SIGCHLD ignored (`env --ignore-signal=CHLD`), commands still
// run and are waited for.
TEST(ExecCommand, RunsWithAnInheritedIgnoredChildSignal) {
  ScratchDir dir;
  auto runWithChildSignalIgnored = [&] {
    ::signal(SIGCHLD, SIG_IGN);
    installSignalHandling();
    toolOnPath(dir, "ok", "exit 0");
    toolOnPath(dir, "fails", "exit 3");
    ::dup2(::open("/dev/null", O_WRONLY), 1);  // for the failure line of "fails"
    const bool asExpected = !execCommand("ok", {}) && execCommand("fails", {}) == "exit status 3";
    std::_Exit(asExpected ? 7 : 1);
  };
  EXPECT_EXIT(runWithChildSignalIgnored(), ::testing::ExitedWithCode(7), "");
}

// A stop signal sent to the program alone while a command runs (here by the
// command itself, to its parent): the command gets it, the program waits for
// the command's end and then ends by that signal.
TEST(ExecCommand, AStopSignalForTheProgramAloneReachesTheCommandAndEndsTheProgramAfterIt) {
  for (const char* name : {"INT", "TERM", "HUP", "QUIT"}) {
    SCOPED_TRACE(name);
    ScratchDir dir;
    const std::string notes = dir / "notes";
    const int signal = name == std::string("INT")    ? SIGINT
                       : name == std::string("TERM") ? SIGTERM
                       : name == std::string("HUP")  ? SIGHUP
                                                     : SIGQUIT;
    auto stopWhileTheCommandRuns = [&] {
      rlimit noCore{};
      ::setrlimit(RLIMIT_CORE, &noCore);
      support::stopSignalsAtTheirDefault();
      installSignalHandling();
      // Bounded, so that a command the signal never reached ends by itself.
      toolOnPath(dir, "npm",
                 concat("trap 'echo got >> ", notes, "; sleep 0.2; echo ended >> ", notes, "; exit 0' ", name,
                        "\nkill -", name, " $PPID\ni=0; while [ $i -lt 100 ]; do sleep 0.02; i=$((i+1)); done"));
      execCommand("npm", {});
      std::_Exit(0);
    };
    EXPECT_EXIT(stopWhileTheCommandRuns(), ::testing::KilledBySignal(signal), "");
    EXPECT_EQ(support::exists(notes) ? readFile(notes) : "", "got\nended\n");
  }
}

// The failure line shows what the system said about a path with control
// characters in it escaped.
TEST(ExecCommand, FailureLineShowsControlCharactersEscaped) {
  ScratchDir dir;
  const std::string folder = dir / "x\x1b]0;pwned\x07y";
  std::filesystem::create_directory(folder);
  // Marked executable, but in no format the system can start.
  std::ofstream(folder + "/npm") << "\x01\x02\x03\x04";
  ::chmod((folder + "/npm").c_str(), 0755);
  const std::string line = runCapturingOutput(folder, "npm", {}, dir);
  // qemu's user-mode emulation starts a child in a way that cannot tell
  // that the start failed: the child just ends with 127.
  if (line == "Fehler beim Ausführen des Befehls npm: exit status 127\n")
    GTEST_SKIP() << "a failed start is not seen here";
  EXPECT_EQ(line, "Fehler beim Ausführen des Befehls npm: fork/exec " + dir.path +
                      "/x\\x1b]0;pwned\\x07y/npm: Exec format error\n");
}

TEST(AskCommand, AnswersWithTheExitStatusAloneAndLetsNothingThrough) {
  ScratchDir dir;
  for (const auto& [name, status, answer] :
       {std::tuple{"yes", "0", Failure()}, std::tuple{"no", "3", Failure("exit status 3")},
        std::tuple{"gone", "", Failure("exec: \"gone\": executable file not found in $PATH")}}) {
    if (!std::string(status).empty()) {
      std::ofstream(dir / name) << "#!/bin/sh\necho out; echo err >&2; exit " << status << "\n";
      ::chmod((dir / name).c_str(), 0755);
    }
    const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", dir.path.c_str(), 1);
    const std::string outPath = dir / "output.txt";
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int keepOut = ::dup(1);
    const int keepErr = ::dup(2);
    ::dup2(out, 1);
    ::dup2(out, 2);
    const Failure failure = askCommand(name, {});
    ::dup2(keepOut, 1);
    ::dup2(keepErr, 2);
    ::close(keepOut);
    ::close(keepErr);
    ::close(out);
    ::setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(failure, answer) << name;
    EXPECT_EQ(readFile(outPath), "") << name << ": neither the child's output nor a line of the runner's own";
  }
}

}  // namespace
