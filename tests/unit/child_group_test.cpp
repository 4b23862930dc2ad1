#include "child_group.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "signals.h"
#include "support.h"

namespace {

using support::readFile;
using support::ScratchDir;

// Every end of a group, by child, waiting as long as it takes.
std::map<int, ChildEnd> waitForAll(ChildGroup& group) {
  std::map<int, ChildEnd> ends;
  while (group.running() > 0) {
    for (ChildEnd& end : group.wait(std::chrono::milliseconds(-1))) ends.emplace(end.id, std::move(end));
  }
  return ends;
}

std::vector<std::string> lines(const OutputTail& tail) { return {tail.lines().begin(), tail.lines().end()}; }

// A child's output, standard error included, comes line by line to the
// caller and is kept with its end, which says how it ended as execCommand
// would.
TEST(ChildGroup, CapturesEachChildsOutputAndEnd) {
  std::vector<std::pair<int, std::string>> seen;
  ChildGroup group([&](int id, std::string_view line) { seen.emplace_back(id, line); });
  ASSERT_EQ(group.start(1, "sh", {"-c", "echo one; echo two >&2; printf 'no line feed'"}), std::nullopt);
  auto ends = waitForAll(group);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends.at(1).failure, std::nullopt);
  EXPECT_FALSE(ends.at(1).stopped);
  EXPECT_EQ(lines(ends.at(1).output), (std::vector<std::string>{"one", "two", "no line feed"}));
  EXPECT_EQ(seen, (std::vector<std::pair<int, std::string>>{{1, "one"}, {1, "two"}, {1, "no line feed"}}));

  struct Case {
    std::string script;
    Failure failure;
  };
  const std::vector<Case> cases = {
      {"exit 3", "exit status 3"},
      {"kill -KILL $$", std::string("signal: ") + ::strsignal(SIGKILL)},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(group.start(2, "sh", {"-c", c.script}), std::nullopt);
    EXPECT_EQ(waitForAll(group).at(2).failure, c.failure) << c.script;
  }
  EXPECT_EQ(group.start(3, "no-such-program-anywhere", {}),
            "exec: \"no-such-program-anywhere\": executable file not found in $PATH");
  EXPECT_EQ(group.running(), 0u);
}

// Two children run at the same time: each waits until the other has
// begun, so one after the other they would never end (the bound would end
// them with status 1).
TEST(ChildGroup, RunsChildrenSideBySide) {
  ScratchDir dir;
  ChildGroup group;
  const std::string meet = "for i in $(seq 1000); do [ -e " + dir.path + "/$1 ] && exit 0; sleep 0.01; done; exit 1";
  ASSERT_EQ(group.start(1, "sh", {"-c", "touch " + dir.path + "/a; " + meet, "sh", "b"}), std::nullopt);
  ASSERT_EQ(group.start(2, "sh", {"-c", "touch " + dir.path + "/b; " + meet, "sh", "a"}), std::nullopt);
  auto ends = waitForAll(group);
  EXPECT_EQ(ends.at(1).failure, std::nullopt);
  EXPECT_EQ(ends.at(2).failure, std::nullopt);
}

// A wait with a bound returns when it has passed, with no end; the child
// runs on.
TEST(ChildGroup, AWaitEndsAtItsBound) {
  ChildGroup group;
  ASSERT_EQ(group.start(1, "sleep", {"5"}), std::nullopt);
  EXPECT_TRUE(group.wait(std::chrono::milliseconds(20)).empty());
  EXPECT_EQ(group.running(), 1u);
  group.stop(1);
  auto ends = waitForAll(group);
  EXPECT_TRUE(ends.at(1).stopped);
  EXPECT_EQ(ends.at(1).failure, std::string("signal: ") + ::strsignal(SIGTERM));
}

// The caller stops one child as on SIGTERM: the other runs on to its end.
TEST(ChildGroup, StopsOneChildAndLetsTheOtherEnd) {
  ScratchDir dir;
  bool ready = false;
  ChildGroup group([&](int id, std::string_view line) { ready = ready || (id == 1 && line == "ready"); });
  ASSERT_EQ(
      group.start(1, "sh", {"-c", "trap 'echo stopped; exit 143' TERM; echo ready; while :; do sleep 0.01; done"}),
      std::nullopt);
  ASSERT_EQ(group.start(2, "sh", {"-c", "sleep 0.2; echo whole > " + dir.path + "/other"}), std::nullopt);
  // Stopped once it has set its trap.
  std::map<int, ChildEnd> ends;
  while (!ready) {
    for (ChildEnd& end : group.wait(std::chrono::milliseconds(-1))) ends.emplace(end.id, std::move(end));
  }
  group.stop(1);
  for (auto& [id, end] : waitForAll(group)) ends.emplace(id, std::move(end));
  EXPECT_TRUE(ends.at(1).stopped);
  EXPECT_EQ(ends.at(1).failure, "exit status 143");
  EXPECT_EQ(lines(ends.at(1).output), (std::vector<std::string>{"ready", "stopped"}));
  EXPECT_FALSE(ends.at(2).stopped);
  EXPECT_EQ(ends.at(2).failure, std::nullopt);
  EXPECT_EQ(readFile(dir / "other"), "whole\n");
}

// A group that goes while its children run stops them and waits for them:
// none outlives it.
TEST(ChildGroup, LeavesNoChildBehind) {
  ScratchDir dir;
  std::vector<pid_t> pids;
  {
    ChildGroup group;
    for (int id : {1, 2}) {
      ASSERT_EQ(group.start(id, "sh", {"-c", "echo $$ > " + dir.path + "/" + std::to_string(id) + "; exec sleep 30"}),
                std::nullopt);
    }
    while (!support::exists(dir / "1") || !support::exists(dir / "2")) group.wait(std::chrono::milliseconds(5));
    for (const char* id : {"1", "2"}) pids.push_back(std::stoi(readFile(dir / id)));
  }
  for (pid_t pid : pids) EXPECT_NE(::kill(pid, 0), 0) << pid << " still there";
}

// A stop signal sent to the program while two children run reaches both;
// the program waits for both to end and then ends by that signal.
TEST(ChildGroup, AStopSignalStopsEveryChildAndThenTheProgram) {
  rlimit none{};
  ::setrlimit(RLIMIT_CORE, &none);
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(::strsignal(signal));
    ScratchDir dir;
    auto stopWhileBothRun = [&] {
      support::stopSignalsAtTheirDefault();
      installSignalHandling();
      ChildGroup group;
      for (const char* name : {"a", "b"}) {
        const std::string notes = dir.path + "/" + name;
        const std::string script =
            support::concat("trap 'sleep 0.1; echo stopped > ", notes, "; exit 1' TERM INT HUP QUIT; : > ", notes,
                            ".ready; while :; do sleep 0.01; done");
        if (group.start(name[0], "sh", {"-c", script})) std::_Exit(10);
      }
      while (!support::exists(dir / "a.ready") || !support::exists(dir / "b.ready")) {
        group.wait(std::chrono::milliseconds(5));
      }
      ::kill(::getpid(), signal);
      // No further child starts now.
      if (!group.start(3, "true", {})) std::_Exit(11);
      for (;;) group.wait(std::chrono::milliseconds(-1));
    };
    EXPECT_EXIT(stopWhileBothRun(), ::testing::KilledBySignal(signal), "");
    EXPECT_EQ(readFile(dir / "a"), "stopped\n");
    EXPECT_EQ(readFile(dir / "b"), "stopped\n");
  }
}

}  // namespace
