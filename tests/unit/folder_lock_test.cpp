// One run at a time in a folder: the lock is held against every other
// taker, in this process (flock) or another (the record lock), until it is
// given up; flock leaves no file, the record lock's file goes with it, on
// every way out of the program.

#include "folder_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "exit_status.h"
#include "signals.h"
#include "stopping.h"
#include "support.h"

namespace {

using support::entriesIn;
using support::WorkingFolder;
using Outcome = FolderLock::Outcome;

// What `take` gives in a child process, as its exit status.
int inAChild(const std::function<Outcome(FolderLock&)>& take) {
  const pid_t child = ::fork();
  if (child == 0) {
    int outcome = 0;
    {
      FolderLock lock;
      outcome = static_cast<int>(take(lock));
    }
    ::_exit(outcome);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FolderLock, FlockHoldsTheFolderAgainstEveryOtherTakerAndLeavesNoFile) {
  WorkingFolder folder;
  auto first = std::make_unique<FolderLock>();
  ASSERT_EQ(first->takeByFlock(), Outcome::Held);
  EXPECT_TRUE(entriesIn(folder.path).empty());
  FolderLock second;
  EXPECT_EQ(second.takeByFlock(), Outcome::HeldByOther);
  EXPECT_EQ(inAChild([](FolderLock& lock) { return lock.take(); }), static_cast<int>(Outcome::HeldByOther));
  first.reset();
  EXPECT_EQ(second.take(), Outcome::Held);
}

TEST(FolderLock, TheRecordLockHoldsTheFolderAgainstOtherProcessesAndGoesWithItsFile) {
  WorkingFolder folder;
  auto first = std::make_unique<FolderLock>();
  ASSERT_EQ(first->takeByRecordLock(), Outcome::Held);
  EXPECT_EQ(entriesIn(folder.path), std::set<std::string>{std::string(kLockFileName)});
  EXPECT_EQ(inAChild([](FolderLock& lock) { return lock.takeByRecordLock(); }), static_cast<int>(Outcome::HeldByOther));
  first.reset();
  EXPECT_TRUE(entriesIn(folder.path).empty());
  EXPECT_EQ(inAChild([](FolderLock& lock) { return lock.takeByRecordLock(); }), static_cast<int>(Outcome::Held));
  EXPECT_TRUE(entriesIn(folder.path).empty());
}

// However the program ends, the record lock's file goes with it: each way
// out is taken in a child that holds the lock, with its output thrown away.
TEST(FolderLock, TheRecordLocksFileGoesOnEveryWayOut) {
  struct Case {
    const char* name;
    std::function<void()> wayOut;
    int status;  // the exit status, or the signal that ends it as minus that signal
  };
  const std::vector<Case> cases = {
      {"a normal end", [] {}, 0},
      {"a stop for want of input", [] { reportAndStop("Keine weitere Eingabe. Abbruch.\n"); }, ExitStopped},
      {"a fatal failure", [] { fatalFailure("frontend/package.json: kaputt", "modifyPackageJSONProxy"); }, ExitFatal},
      {"output that cannot be written",
       [] {
         ::close(1);
         showOrStop("Plan\n");
       },
       ExitOutputFailed},
      {"a misuse of the command line", [] { exitAtOnce(ExitUsage); }, ExitUsage},
      {"a stop signal", [] { ::raise(SIGTERM); }, -SIGTERM},
      {"a stop signal passed on to a command that has ended", [] { endBySignal(SIGHUP); }, -SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkingFolder folder;
    const pid_t child = ::fork();
    if (child == 0) {
      const int quiet = ::open("/dev/null", O_WRONLY);
      ::dup2(quiet, 1);
      ::dup2(quiet, 2);
      installSignalHandling();
      {
        FolderLock lock;
        if (lock.takeByRecordLock() != Outcome::Held || !support::exists(std::string(kLockFileName))) ::_exit(100);
        c.wayOut();
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? -WTERMSIG(status) : 1000, c.status);
    EXPECT_TRUE(entriesIn(folder.path).empty());
  }
}

// A file that a run before left behind, unlocked, is taken as the lock.
TEST(FolderLock, TheRecordLockTakesAFileLeftBehind) {
  WorkingFolder folder;
  support::writeFile(std::string(kLockFileName), "");
  FolderLock lock;
  EXPECT_EQ(lock.takeByRecordLock(), Outcome::Held);
}

// A folder the user may search but neither read nor write can be locked in
// neither way; the run then goes on unlocked. Shown by a child that gives up
// root, where the tests run as root.
TEST(FolderLock, AFolderThatCanBeNeitherReadNorWrittenIsNotLockable) {
  WorkingFolder folder;
  std::filesystem::create_directory("closed");
  ::chmod("closed", 0111);
  const int outcome = inAChild([](FolderLock& lock) {
    if (::chdir("closed") != 0) ::_exit(100);
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(101);
    return lock.take();
  });
  ::chmod("closed", 0755);
  EXPECT_EQ(outcome, static_cast<int>(Outcome::NotLockable));
  EXPECT_TRUE(entriesIn(folder.path + "/closed").empty());
}

}  // namespace
