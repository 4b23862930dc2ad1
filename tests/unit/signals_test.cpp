#include "signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include "disk.h"
#include "stopping.h"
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
      support::stopSignalsAtTheirDefault();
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

// What leaves the terminal clean is written once, as the program ends by
// a stop signal, or at once by exitAtOnce; nothing once it is forgotten.
TEST(StopSignalHandling, LeavesTheTerminalClean) {
  struct Case {
    const char* what;
    bool forget;
    bool bySignal;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"a stop signal", false, true, "\x1b[2A\r\x1b[J\x1b[?25h"},
      {"an end at once", false, false, "\x1b[2A\r\x1b[J\x1b[?25h"},
      {"a cleanup forgotten", true, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string path = dir / "terminal";
    auto end = [&] {
      installSignalHandling();
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      noteTerminalCleanup(fd, "\x1b[2A\r\x1b[J\x1b[?25h");
      if (c.forget) forgetTerminalCleanup();
      if (c.bySignal) ::raise(SIGTERM);
      exitAtOnce(7);
    };
    if (c.bySignal) {
      EXPECT_EXIT(end(), ::testing::KilledBySignal(SIGTERM), "");
    } else {
      EXPECT_EXIT(end(), ::testing::ExitedWithCode(7), "");
    }
    EXPECT_EQ(readFile(path), c.written);
  }
}

// Several children are noted at once: the stop signal stays until the
// last of them is forgotten, and the first one noted after that starts
// afresh.
TEST(StopSignalHandling, KeepsAPassedOnSignalUntilTheLastChildIsForgotten) {
  auto passOnToTwo = [] {
    installSignalHandling();
    // Children that ignore the signal, so that only their notes count.
    std::array<pid_t, 2> children{};
    for (pid_t& child : children) {
      child = ::fork();
      if (child == 0) {
        ::signal(SIGTERM, SIG_IGN);
        ::pause();
        std::_Exit(0);
      }
      noteChild(child);
    }
    ::raise(SIGTERM);
    int code = 0;
    if (stopSignalPassedOn() != SIGTERM) code |= 1;
    if (forgetChild(children[0]) != SIGTERM || stopSignalPassedOn() != SIGTERM) code |= 2;
    if (forgetChild(children[1]) != SIGTERM || stopSignalPassedOn() != 0) code |= 4;
    for (pid_t child : children) ::kill(child, SIGKILL);
    std::_Exit(code == 0 ? 7 : code);
  };
  EXPECT_EXIT(passOnToTwo(), ::testing::ExitedWithCode(7), "");
}

#if defined(__linux__)

enum class LauncherGoes {
  WhileTheProgramWaitsForInput,
  BeforeTheProgramWatchesIt,
  // The thread of the launcher that started the program ends first, and
  // the launcher lives on: the program must stay until the launcher goes.
  AfterTheThreadThatStartedTheProgramEnded,
};

// The program's part: it watches `parent` and says 'r' on `said`, then, as
// if waiting for answers, reads `input`, answering each byte with 'a'; at
// its end it ends with status 0.
[[noreturn]] void beTheProgram(pid_t parent, void (*watch)(pid_t), LauncherGoes when, const std::string& temporary,
                               int input, int said) {
  installSignalHandling();
  noteTemporaryFile(temporary.c_str());
  if (when == LauncherGoes::BeforeTheProgramWatchesIt) {
    while (::getppid() == parent) ::usleep(1000);
  }
  watch(parent);
  (void)::write(said, "r", 1);
  for (;;) {
    char byte = 0;
    const ssize_t n = ::read(input, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) std::_Exit(0);
    (void)::write(said, "a", 1);
  }
}

// The launcher's part: starts the program, tells the reaper the program's
// id and whether it was still there after the starting thread had ended,
// and waits to be killed.
[[noreturn]] void beTheLauncher(void (*watch)(pid_t), LauncherGoes when, const std::string& temporary,
                                std::array<int, 2> input, std::array<int, 2> said, int tell) {
  const pid_t self = ::getpid();
  pid_t program = 0;
  char alive = 1;
  auto start = [&] {
    program = ::fork();
    if (program == 0) beTheProgram(self, watch, when, temporary, input[0], said[1]);
    ::close(said[1]);
    ::close(input[0]);
  };
  if (when == LauncherGoes::AfterTheThreadThatStartedTheProgramEnded) {
    pid_t starter = 0;
    std::thread thread([&] {
      starter = ::gettid();
      start();
      char byte = 0;
      (void)::read(said[0], &byte, 1);  // 'r': it watches
    });
    thread.join();
    // The thread is gone from the system, which has sent the program its
    // parent-death signal by then.
    while (::access(("/proc/self/task/" + std::to_string(starter)).c_str(), F_OK) == 0) ::usleep(1000);
    char byte = 0;
    alive = ::write(input[1], "p", 1) == 1 && ::read(said[0], &byte, 1) == 1 && byte == 'a' ? 1 : 0;
  } else {
    start();
  }
  (void)::write(tell, &program, sizeof program);
  (void)::write(tell, &alive, 1);
  if (when == LauncherGoes::BeforeTheProgramWatchesIt) std::_Exit(0);
  for (;;) ::pause();
}

// How the program ended after its launcher was killed with SIGKILL, and
// whether its noted temporary file was gone. The test process stands above
// both as the one that reaps orphans (a Linux child subreaper), so that the
// program's end can be seen at all; without that, its end is seen, and
// taken for SIGTERM's.
struct AfterTheLauncher {
  bool stayedWhileTheLauncherLived = false;
  bool endedBySigterm = false;
  bool temporaryGone = false;
};

AfterTheLauncher killTheLauncherOf(void (*watch)(pid_t), LauncherGoes when, const ScratchDir& dir) {
  const std::string temporary = dir / ".tasks.json.projektstart-1-0";
  std::ofstream(temporary) << "half";
  std::array<int, 2> said{};
  std::array<int, 2> input{};
  std::array<int, 2> told{};
  if (::pipe(said.data()) != 0 || ::pipe(input.data()) != 0 || ::pipe(told.data()) != 0) return {};
  pid_t reaper = ::fork();
  if (reaper == 0) {
    const bool reaps = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    pid_t launcher = ::fork();
    if (launcher == 0) beTheLauncher(watch, when, temporary, input, said, told[1]);
    ::close(said[1]);
    ::close(input[0]);
    pid_t program = 0;
    char alive = 0;
    if (::read(told[0], &program, sizeof program) != sizeof program || ::read(told[0], &alive, 1) != 1) std::_Exit(10);
    if (when == LauncherGoes::WhileTheProgramWaitsForInput) {
      char byte = 0;
      if (::read(said[0], &byte, 1) != 1) std::_Exit(11);
    }
    if (when != LauncherGoes::BeforeTheProgramWatchesIt) ::kill(launcher, SIGKILL);
    ::waitpid(launcher, nullptr, 0);
    if (!reaps) {
      // Where no process may take orphans (qemu's user-mode emulation does
      // not offer it) the program's end shows only as the end of its pipe,
      // while its input is still open; what ended it is not seen, but only
      // the handling of a stop signal removes the temporary file.
      pollfd end = {.fd = said[0], .events = POLLIN, .revents = 0};
      char byte = 0;
      const bool closed = ::poll(&end, 1, 5000) == 1 && ::read(said[0], &byte, 1) == 0;
      ::close(input[1]);
      std::_Exit((alive != 0 ? 1 : 0) | (closed ? 2 : 0));
    }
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
    if (ended != program) std::_Exit(12);
    const bool bySigterm = WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
    std::_Exit((alive != 0 ? 1 : 0) | (bySigterm ? 2 : 0));
  }
  for (int fd : {said[0], said[1], input[0], input[1], told[0], told[1]}) ::close(fd);
  int status = 0;
  ::waitpid(reaper, &status, 0);
  AfterTheLauncher after;
  const int reported = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
  after.stayedWhileTheLauncherLived = reported < 4 && (reported & 1) != 0;
  after.endedBySigterm = reported < 4 && (reported & 2) != 0;
  after.temporaryGone = entriesIn(dir.path).empty();
  return after;
}

// The launcher gone, the program goes as on SIGTERM, whether it goes while
// the program waits or went before the program could watch it, but not
// while the launcher is there; by the parent-death signal and by the
// portable check alike.
TEST(StopSignalHandling, TheProgramGoesWithItsLauncher) {
  for (auto [watch, how] : {std::pair{&goWithLauncher, "parent-death signal"},
                            std::pair{&goWithLauncherByChecking, "check once a second"}}) {
    for (auto [when, what] :
         {std::pair{LauncherGoes::WhileTheProgramWaitsForInput, "while it waits"},
          std::pair{LauncherGoes::BeforeTheProgramWatchesIt, "before it watches"},
          std::pair{LauncherGoes::AfterTheThreadThatStartedTheProgramEnded, "after the thread that started it"}}) {
      SCOPED_TRACE(std::string(how) + ", " + what);
      ScratchDir dir;
      AfterTheLauncher after = killTheLauncherOf(watch, when, dir);
      EXPECT_TRUE(after.stayedWhileTheLauncherLived);
      EXPECT_TRUE(after.endedBySigterm);
      EXPECT_TRUE(after.temporaryGone);
    }
  }
}

#endif

}  // namespace
