// Signals while the program runs:
//   StopSignals         an interrupt, a termination or a hang-up leaves no
//                       temporary file and no torn file, and ends the
//                       program by the signal
//   SignalToTheProgram  a signal sent to the program alone is passed on to
//                       the running child, whose end the program awaits
// Shared fixtures are in faults.h.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "faults.h"

namespace e2e {
namespace {

// -------------------------------------------------------------- stop signals

bool temporaryFileIn(const std::vector<std::string>& dirs) {
  for (const auto& dir : dirs) {
    std::error_code ignored;
    for (auto it = fs::directory_iterator(dir, ignored); it != fs::directory_iterator(); it.increment(ignored)) {
      if (it->path().filename().string().find(".projektstart-") != std::string::npos) return true;
    }
  }
  return false;
}

// The folders the small project writes into.
std::vector<std::string> writtenFolders(const std::string& root) {
  return {root, root + "/backend", root + "/backend/src", root + "/.vscode"};
}

// Sent the moment a temporary file is seen: it is gone with the program,
// which ends by the signal.
TEST(StopSignals, RemoveTheTemporaryFileAndEndTheProgramBySignal) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(::strsignal(signal));
    // A temporary file lives for moments only, so the signal often comes
    // after it has its final name: several runs are stopped while one is
    // seen.
    int caught = 0;
    for (int attempt = 0; attempt < 400 && caught < 20; ++attempt) {
      TempDir dir;
      std::atomic<bool> sent = false;
      RunSetup setup;
      setup.env = {{"PATH", noTools(dir)}};
      setup.whileRunning = [&](pid_t program, const std::atomic<bool>& ended) {
        while (!ended) {
          if (temporaryFileIn(writtenFolders(dir.path))) {
            sent = ::kill(program, signal) == 0;
            return;
          }
        }
      };
      RunResult result = run(dir.path, answers('a'), setup);
      EXPECT_EQ(strayFilesUnder(dir.path), std::vector<std::string>{});
      if (!sent) continue;
      // The program may have ended just before the signal came.
      if (result.exitStatus == 0) continue;
      ++caught;
      EXPECT_EQ(result.endSignal, signal) << result.out << result.err;
    }
    EXPECT_GT(caught, 0) << "no run was stopped while a temporary file existed";
  }
}

// Interrupts at random moments of the small and the medium project: none
// leaves a temporary file, and each ends by its signal or completes.
TEST(StopSignals, NoRandomInterruptLeavesATemporaryFile) {
  std::mt19937 random(20261221);
  const std::array<int, 3> signals = {SIGINT, SIGTERM, SIGHUP};
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int interrupted = 0;
  for (int round = 0; round < 200 && std::chrono::steady_clock::now() < giveUp; ++round) {
    TempDir dir;
    const int signal = signals[random() % 3];
    const auto delay = std::chrono::microseconds(random() % 6000);
    RunSetup setup;
    if (round % 2 == 0) setup.env = {{"PATH", noTools(dir)}};
    setup.whileRunning = [&](pid_t program, const std::atomic<bool>&) {
      std::this_thread::sleep_for(delay);
      ::kill(program, signal);
    };
    RunResult result = run(dir.path, answers(round % 4 < 2 ? 'a' : 'b'), setup);
    SCOPED_TRACE("round " + std::to_string(round) + ", " + ::strsignal(signal));
    EXPECT_EQ(strayFilesUnder(dir.path), std::vector<std::string>{});
    if (result.endSignal != 0) {
      ++interrupted;
      EXPECT_EQ(result.endSignal, signal);
    } else {
      EXPECT_TRUE(result.exitStatus == 0 || result.exitStatus == 2) << result.exitStatus << result.err;
    }
  }
  EXPECT_GT(interrupted, 0);
}

// Whether strace is there and may trace the program's runs.
bool straceCanTrace() { return std::system("/usr/bin/strace -qq -o /dev/null /bin/true >/dev/null 2>&1") == 0; }

// A file with a second name is written in place, over its old bytes. The
// signal comes at the very moment where the file is neither old nor new:
// strace sends it as the write into that file returns (a shorter content's
// old end is still behind it) or as the space for a longer content has been
// reserved (the old content is padded with zeros). The program ends by the
// signal once the file is whole, with its new content under both names.
TEST(StopSignals, DuringAnInPlaceWriteComeWhenTheFileIsWhole) {
  if (!straceCanTrace()) GTEST_SKIP() << "needs strace, allowed to trace the program";
  std::string earlier;
  while (earlier.size() < 5000) earlier += "# a line of the Dockerfile of an earlier run\n";
  earlier.resize(5000);
  struct Case {
    const char* what;
    std::string path;
    std::string old;   // its content before the run
    std::string call;  // the system call on the file that the signal follows
    int signal;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"a 5000-byte Dockerfile, --overwrite", "Dockerfile", earlier, "write", SIGTERM, {"--overwrite"}},
      {"a short Compose file, its space reserved", "docker-compose.yml", "services: {}\n", "fallocate", SIGHUP, {}},
      {"a backend source longer than the new one", "backend/src/index.ts", earlier, "write", SIGINT, {}},
  };
  const auto reference = referenceFiles('a');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.path + "/" + c.path;
    const std::string kept = fs::path(dir.path).parent_path().string() + "/kept";
    fs::create_directories(fs::path(path).parent_path());
    writeFile(path, c.old);
    fs::create_hard_link(path, kept);
    const std::string strace =
        concat("exec /usr/bin/strace -qq -o /dev/null -P ", fs::canonical(path).string(), " -e trace=", c.call,
               " -e inject=", c.call, ":signal=", std::to_string(c.signal), R"( -- "$0" "$@")");
    RunResult result =
        run(dir.path, answers('a'), {.env = {{"PATH", noTools(dir)}}, .shellFirst = strace, .args = c.args});
    EXPECT_EQ(result.endSignal, c.signal) << result.exitStatus << result.err;
    EXPECT_TRUE(readFile(path) == reference.at(c.path)) << "torn: " << readFile(path).size() << " bytes";
    EXPECT_TRUE(readFile(kept) == reference.at(c.path));
    EXPECT_EQ(strayFilesUnder(dir.path), std::vector<std::string>{});
  }
}

// -------------------------------------------------- a signal for the program

// SIGTERM or SIGHUP sent to the program alone while npm runs: npm gets it
// too, the program waits for its end and then ends by the signal. A second
// signal ends the program at once, even while npm holds on. SIGINT ends the
// program at once, as it always did; typed at a terminal it reaches npm too.
TEST(SignalToTheProgram, IsPassedOnToTheRunningChild) {
  struct Case {
    int signal;
    bool childHoldsOn;  // it notes the signal and goes on running
    int sent;           // how many times the signal is sent
    std::string childGets;
  };
  const std::vector<Case> cases = {
      {SIGTERM, false, 1, "got\nended\n"},
      {SIGHUP, false, 1, "got\nended\n"},
      {SIGTERM, true, 2, "got\n"},
      {SIGHUP, true, 2, "got\n"},
      {SIGINT, true, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(::strsignal(c.signal)) + (c.childHoldsOn ? ", the child holds on" : ""));
    TempDir dir;
    const std::string notes = fs::path(dir.path).parent_path().string() + "/child";
    // The first npm command waits to be stopped, away from the pipes the
    // test reads, so that only the program's own end ends the run.
    const std::string onSignal =
        c.childHoldsOn ? concat("echo got >> ", notes, "/got")
                       : concat("echo got >> ", notes, "/got; /bin/sleep 0.3; echo ended >> ", notes, "/got; exit 0");
    const std::string script = concat("if [ ! -e ", notes, "/pid ]; then exec >/dev/null 2>&1; echo $$ > ", notes,
                                      "/pid.new; trap '", onSignal, "' TERM HUP INT; /bin/mv ", notes, "/pid.new ",
                                      notes, "/pid; while :; do /bin/sleep 0.02; done; fi");
    fs::create_directories(notes);
    RunSetup setup;
    setup.env = {{"STANDIN_SCRIPT_npm", script}};
    setup.whileRunning = [&](pid_t program, const std::atomic<bool>&) {
      auto waitFor = [&](const std::string& path, const std::string& content) {
        for (int look = 0; look < 2000; ++look) {
          if (exists(path) && readFile(path).find(content) != std::string::npos) return true;
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
      };
      if (!waitFor(notes + "/pid", "\n")) return;
      ::kill(program, c.signal);
      if (c.sent == 2 && waitFor(notes + "/got", "got")) ::kill(program, c.signal);
    };
    RunResult result = run(dir.path, answers('a'), setup);
    const std::string got = exists(notes + "/got") ? readFile(notes + "/got") : "";
    if (exists(notes + "/pid")) ::kill(std::stoi(readFile(notes + "/pid")), SIGKILL);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.endSignal, c.signal) << result.out << result.err;
    EXPECT_EQ(got, c.childGets) << "the program ended after the child";
    EXPECT_EQ(result.out.find("Fehler"), std::string::npos) << result.out;
  }
}

}  // namespace
}  // namespace e2e
