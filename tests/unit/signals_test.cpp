#include "signals.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include "disk.h"
#include "support.h"

namespace {

using support::entriesIn;
using support::readFile;
using support::ScratchDir;

// SIGQUIT's default action writes a core file where the system is set up
// for them; these tests only need the end.
void withoutCoreFiles() {
  rlimit none{};
  ::setrlimit(RLIMIT_CORE, &none);
}

// A stop signal while a temporary file is noted removes the file, and the
// process ends by that signal.
TEST(StopSignalHandling, RemovesTheNotedFileAndEndsByTheSignal) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(::strsignal(signal));
    ScratchDir dir;
    const std::string path = dir / ".Dockerfile.projektstart-1-0";
    std::ofstream(path) << "half";
    auto stopWhileNoted = [&] {
      withoutCoreFiles();
      installSignalHandling();
      noteTemporaryFile(path.c_str());
      ::raise(signal);
      std::_Exit(0);
    };
    EXPECT_EXIT(stopWhileNoted(), ::testing::KilledBySignal(signal), "");
    EXPECT_EQ(entriesIn(dir.path).size(), 0u);
  }
}

// A signal held back arrives once the hold ends, and a file forgotten
// before then stays.
TEST(StopSignalHandling, AHeldSignalArrivesAfterTheHoldAndSparesAForgottenFile) {
  ScratchDir dir;
  const std::string path = dir / "tasks.json";
  std::ofstream(path) << "whole";
  auto stopDuringHold = [&] {
    installSignalHandling();
    {
      StopSignalsHeld held;
      noteTemporaryFile(path.c_str());
      ::raise(SIGTERM);
      forgetTemporaryFile();
    }
    std::_Exit(0);
  };
  EXPECT_EXIT(stopDuringHold(), ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(readFile(path), "whole");
}

// A stop signal that was ignored when the program started stays ignored.
TEST(StopSignalHandling, AnIgnoredSignalStaysIgnored) {
  auto hangUpWhileIgnored = [] {
    ::signal(SIGHUP, SIG_IGN);
    installSignalHandling();
    ::raise(SIGHUP);
    std::_Exit(7);
  };
  EXPECT_EXIT(hangUpWhileIgnored(), ::testing::ExitedWithCode(7), "");
}

// With the program's handling, a file-size limit is a failing write, not
// the end of the process.
TEST(StopSignalHandling, AFileSizeLimitIsAWriteFailure) {
  ScratchDir dir;
  const std::string path = dir / "Dockerfile";
  auto writeBeyondTheLimit = [&] {
    installSignalHandling();
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 4;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    Failure failure = replaceFileWhole(path, std::string(100, 'x'));
    std::_Exit(failure == "write " + path + ": File too large" ? 7 : 1);
  };
  EXPECT_EXIT(writeBeyondTheLimit(), ::testing::ExitedWithCode(7), "");
  EXPECT_EQ(entriesIn(dir.path).size(), 0u);
}

// Ignoring SIGCHLD is the one setting of it that exec keeps; with it the
// system reaps children itself and no wait finds them.
TEST(StopSignalHandling, AnInheritedIgnoredChildSignalGetsItsDefaultBack) {
  auto startWithChildSignalIgnored = [] {
    ::signal(SIGCHLD, SIG_IGN);
    installSignalHandling();
    struct sigaction now {};
    ::sigaction(SIGCHLD, nullptr, &now);
    std::_Exit(now.sa_handler == SIG_DFL && (now.sa_flags & SA_NOCLDWAIT) == 0 ? 7 : 1);
  };
  EXPECT_EXIT(startWithChildSignalIgnored(), ::testing::ExitedWithCode(7), "");
}

#if defined(__linux__)

// How the program ended after its launcher was killed with SIGKILL, and
// whether its noted temporary file was gone. The test process stands above
// both as the one that reaps orphans (a Linux child subreaper), so that the
// program's end can be seen at all.
struct AfterTheLauncher {
  bool endedBySigterm = false;
  bool temporaryGone = false;
};

enum class LauncherGoes { WhileTheProgramWaitsForInput, BeforeTheProgramWatchesIt };

AfterTheLauncher killTheLauncherOf(void (*watch)(pid_t), LauncherGoes when, const ScratchDir& dir) {
  const std::string temporary = dir / ".tasks.json.projektstart-1-0";
  std::ofstream(temporary) << "half";
  std::array<int, 2> ready{};
  std::array<int, 2> input{};  // never written: the program waits for its answers
  if (::pipe(ready.data()) != 0 || ::pipe(input.data()) != 0) return {};
  pid_t reaper = ::fork();
  if (reaper == 0) {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    pid_t program = 0;
    std::array<int, 2> named{};
    if (::pipe(named.data()) != 0) std::_Exit(10);
    pid_t launcher = ::fork();
    if (launcher == 0) {
      const pid_t parent = ::getpid();
      program = ::fork();
      if (program == 0) {
        ::close(input[1]);
        installSignalHandling();
        noteTemporaryFile(temporary.c_str());
        if (when == LauncherGoes::BeforeTheProgramWatchesIt) {
          while (::getppid() == parent) ::usleep(1000);
        }
        watch(parent);
        (void)::write(ready[1], "r", 1);
        char byte = 0;
        while (::read(input[0], &byte, 1) < 0 && errno == EINTR) {
        }
        std::_Exit(0);  // the input ended first: the program outlived its launcher
      }
      (void)::write(named[1], &program, sizeof program);
      if (when == LauncherGoes::BeforeTheProgramWatchesIt) std::_Exit(0);
      for (;;) ::pause();
    }
    if (::read(named[0], &program, sizeof program) != sizeof program) std::_Exit(11);
    if (when == LauncherGoes::WhileTheProgramWaitsForInput) {
      char byte = 0;
      if (::read(ready[0], &byte, 1) != 1) std::_Exit(12);
      ::kill(launcher, SIGKILL);
    }
    ::waitpid(launcher, nullptr, 0);
    // Waits long enough for the check once a second; then the input ends,
    // which a program that outlived its launcher reports by its status.
    int status = 0;
    pid_t ended = 0;
    for (int look = 0; look < 500 && ended == 0; ++look) {
      ended = ::waitpid(program, &status, WNOHANG);
      if (ended == 0) ::usleep(10000);
    }
    ::close(input[1]);
    if (ended == 0) ended = ::waitpid(program, &status, 0);
    if (ended != program) std::_Exit(13);
    std::_Exit(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM ? 0 : 14);
  }
  for (int fd : {ready[0], ready[1], input[0], input[1]}) ::close(fd);
  int status = 0;
  ::waitpid(reaper, &status, 0);
  AfterTheLauncher after;
  after.endedBySigterm = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  after.temporaryGone = entriesIn(dir.path).empty();
  return after;
}

// The launcher gone, the program goes as on SIGTERM, whether it goes while
// the program waits or went before the program could watch it; by the
// parent-death signal and by the portable check alike.
TEST(StopSignalHandling, TheProgramGoesWithItsLauncher) {
  for (auto [watch, how] : {std::pair{&goWithLauncher, "parent-death signal"},
                            std::pair{&goWithLauncherByChecking, "check once a second"}}) {
    for (LauncherGoes when : {LauncherGoes::WhileTheProgramWaitsForInput, LauncherGoes::BeforeTheProgramWatchesIt}) {
      SCOPED_TRACE(std::string(how) +
                   (when == LauncherGoes::WhileTheProgramWaitsForInput ? ", while it waits" : ", before"));
      ScratchDir dir;
      AfterTheLauncher after = killTheLauncherOf(watch, when, dir);
      EXPECT_TRUE(after.endedBySigterm);
      EXPECT_TRUE(after.temporaryGone);
    }
  }
}

#endif

}  // namespace
