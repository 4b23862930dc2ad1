// One run at a time in a folder: the lock is held against every other
// taker, in this process (flock) or another (the record lock), until it is
// given up; flock leaves no file, the record lock's file goes with it.

#include "folder_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>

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
