// Chains of commands side by side under the progress display, through the
// test program tests/support/progress_demo.cpp and the slow stand-in tool
// tests/support/slow_tool.sh as npm:
//   ChainsSideBySide  both chains run at once, and --jobs 1 one command at
//                     a time; piped, the step lines and the tools' lines,
//                     folded with --quiet; a failure's output shown; with
//                     --strict the other chain's command stopped
//   LiveDisplay       on a terminal: the live lines cut to its width, the
//                     cursor hidden and shown again; no escape sequence
//                     with NO_COLOR or TERM=dumb
//   StopWhileBothRun  a stop signal at a random moment stops both
//                     commands, the program ends by it, the terminal clean

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "progress.h"
#include "pty.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// A folder with the slow tool as npm, the log beside it, and the folder
// where two of them meet.
struct SlowTools {
  TempDir dir;
  std::string bin = fs::path(dir.path).parent_path().string() + "/slow-bin";
  std::string log = fs::path(dir.path).parent_path().string() + "/slow.log";
  std::string meet = fs::path(dir.path).parent_path().string() + "/meet";
  SlowTools() {
    fs::create_directories(bin);
    fs::create_directories(meet);
    fs::copy_file(SLOW_TOOL_SCRIPT, bin + "/npm");
    fs::permissions(bin + "/npm", fs::perms::owner_all);
  }
  [[nodiscard]] std::map<std::string, std::string> env(std::map<std::string, std::string> more = {}) const {
    more.emplace("PATH", bin);
    more.emplace("SLOW_LOG", log);
    return more;
  }
  // The log's lines, each its fields: what, process id, arguments, more.
  [[nodiscard]] std::vector<std::vector<std::string>> entries() const { return support::readStandInLog(log); }
  // The events ("start a", "end b"), in their order.
  [[nodiscard]] std::vector<std::string> events() const {
    std::vector<std::string> events;
    for (const auto& entry : entries()) events.push_back(entry[0] + " " + entry[2]);
    return events;
  }
};

RunResult runDemo(const SlowTools& tools, std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
  return run(tools.dir.path, "",
             {.env = tools.env(std::move(env)), .program = PROGRESS_DEMO_BIN, .args = std::move(args)});
}

// Both chains' first commands wait for each other before they print: only
// side by side do both end well, and both begin before either ends.
TEST(ChainsSideBySide, RunAtTheSameTime) {
  SlowTools tools;
  RunResult result = runDemo(tools, {"npm a", "npm b"}, {{"SLOW_MEET", tools.meet}});
  EXPECT_EQ(result.exitStatus, 0) << result.out;
  const auto events = tools.events();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_TRUE(events[0].starts_with("start ") && events[1].starts_with("start ")) << "one ended before the other began";
  EXPECT_TRUE(events[2].starts_with("end ") && events[3].starts_with("end "));
}

// --jobs 1: one command at a time, in the order of the steps.
TEST(ChainsSideBySide, RunOneAfterTheOtherWithOneJob) {
  SlowTools tools;
  RunResult result = runDemo(tools, {"--jobs", "1", "npm a;npm a2", "npm b"});
  EXPECT_EQ(result.exitStatus, 0) << result.out;
  EXPECT_EQ(tools.events(), (std::vector<std::string>{"start a", "end a", "start a2", "end a2", "start b", "end b"}));
}

// Piped: the numbered step lines as they start and end, no carriage
// return, no escape sequence; the tools' lines after their step's number
// by default and with --verbose, none with --quiet.
TEST(ChainsSideBySide, ShowPipedStepLinesAndToolLines) {
  struct Case {
    std::vector<std::string> switches;
    bool toolLines;
  };
  for (const Case& c : {Case{{}, true}, Case{{"--verbose"}, true}, Case{{"--quiet"}, false}}) {
    SCOPED_TRACE(c.switches.empty() ? "by default" : c.switches[0]);
    SlowTools tools;
    std::vector<std::string> args = c.switches;
    args.insert(args.end(), {"npm a;npm a2", "npm b"});
    RunResult result = runDemo(tools, args, {{"SLOW_LINES", "30"}});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out.find_first_of("\r\x1b"), std::string::npos);
    for (const char* line : {"[1/3] Kette 1: npm a\n", "[2/3] Kette 1: npm a2\n", "[3/3] Kette 2: npm b\n"}) {
      EXPECT_NE(result.out.find(line), std::string::npos) << line << " in\n" << result.out;
    }
    for (const char* finished : {"[1/3] Kette 1: npm a (", "[3/3] Kette 2: npm b ("}) {
      EXPECT_NE(result.out.find(finished), std::string::npos) << finished;
    }
    EXPECT_EQ(result.out.find("[2] a2 line 30 of 30\n") != std::string::npos, c.toolLines) << result.out;
    EXPECT_EQ(result.out.find("line 1 of 30") != std::string::npos, c.toolLines);
    EXPECT_TRUE(result.out.ends_with("Fertig.\n"));
  }
}

// A failed step, its output folded: its line says so, and all that its
// tool printed follows under it; the other chain goes on.
TEST(ChainsSideBySide, ShowAFailedStepsOutputUnderIt) {
  SlowTools tools;
  RunResult result = runDemo(tools, {"--quiet", "npm a;npm a2", "npm b"},
                             {{"SLOW_LINES", "20"}, {"SLOW_FAIL", "b"}, {"SLOW_FAIL_LINES", "3"}});
  EXPECT_EQ(result.exitStatus, 3);
  const auto failed = result.out.find("[3/3] Kette 2: npm b: fehlgeschlagen nach ");
  ASSERT_NE(failed, std::string::npos) << result.out;
  const std::string after = result.out.substr(result.out.find('\n', failed) + 1);
  EXPECT_TRUE(
      after.starts_with("    b line 1 of 3\n    b line 2 of 3\n    b line 3 of 3\n"
                        "    b failed: ERR! something went wrong\n"))
      << after;
  EXPECT_NE(result.out.find("[2/3] Kette 1: npm a2 ("), std::string::npos) << "the other chain stopped";
}

// --strict: the other chain's running command is stopped as on SIGTERM,
// and its next one never starts.
TEST(ChainsSideBySide, StopTheOtherChainOnAStrictFailure) {
  SlowTools tools;
  RunResult result = runDemo(tools, {"--strict", "--quiet", "npm a;npm a2", "npm b"},
                             {{"SLOW_LINES", "2000"},
                              {"SLOW_PAUSE", "0.02"},
                              {"SLOW_FAIL", "b"},
                              {"SLOW_FAIL_LINES", "1"},
                              {"SLOW_MEET", tools.meet}});
  EXPECT_EQ(result.exitStatus, 3) << result.out;
  const auto events = tools.events();
  EXPECT_NE(std::find(events.begin(), events.end(), "stopped a"), events.end()) << result.out;
  EXPECT_EQ(std::find(events.begin(), events.end(), "start a2"), events.end());
  for (const auto& entry : tools.entries()) {
    if (entry[0] == "stopped") {
      EXPECT_EQ(entry.back(), "TERM");
    }
  }
}

// The environment of a run on a terminal.
std::vector<std::string> terminalEnv(const SlowTools& tools, const std::map<std::string, std::string>& more) {
  return environmentOfARun(tools.dir.path, tools.env(more));
}

// The live lines: those under a step's number, starting with its time.
std::vector<std::string> liveLines(const std::string& out) {
  std::vector<std::string> lines;
  for (const std::string& line : screenLines(out)) {
    if (line.starts_with("      ") && line.size() > 6 && line[6] >= '0' && line[6] <= '9') lines.push_back(line);
  }
  return lines;
}

// On a terminal 40 columns wide: the step lines and live lines drawn with
// carriage returns, the cursor hidden meanwhile, every live line within 39
// columns, a long step's line cut there while it runs and whole when it is
// done, and the terminal clean at the end.
TEST(LiveDisplay, DrawsLiveLinesWithinTheTerminalsWidth) {
  SlowTools tools;
  const std::string chain = "npm ä" + std::string(60, 'x');
  PtyRun result = runOnPty(
      PROGRESS_DEMO_BIN, {chain, "npm b"}, tools.dir.path,
      {.env = terminalEnv(tools, {{"TERM", "xterm"}, {"SLOW_LINES", "40"}, {"SLOW_PAUSE", "0.3"}}), .columns = 40});
  EXPECT_EQ(result.exitStatus, 0) << result.out;
  EXPECT_NE(result.out.find("\r\x1b[J\x1b[?25l"), std::string::npos);
  const std::string full = "[1/2] Kette 1: " + chain;
  EXPECT_NE(result.out.find(std::string(cutToColumns(full, 39)) + "\n"), std::string::npos) << "cut while it runs";
  EXPECT_NE(result.out.find(full + " ("), std::string::npos) << "whole when done";
  const auto live = liveLines(result.out);
  ASSERT_FALSE(live.empty());
  for (const std::string& line : live) EXPECT_LE(columnsOf(line), 39u) << line;
  EXPECT_NE(
      std::find_if(live.begin(), live.end(), [](const std::string& l) { return l.find("line 10 of 40") != l.npos; }),
      live.end());
  EXPECT_TRUE(result.out.ends_with("\x1b[?25hFertig.\n")) << result.out.substr(result.out.size() - 40);
}

// A terminal made narrower while the steps run: the live lines drawn after
// the change fit the new width.
TEST(LiveDisplay, FollowsANewWidth) {
  SlowTools tools;
  PtyRun result =
      runOnPty(PROGRESS_DEMO_BIN, {"npm " + std::string(60, 'a')}, tools.dir.path,
               {.env = terminalEnv(tools, {{"TERM", "xterm"}, {"SLOW_LINES", "200"}, {"SLOW_PAUSE", "0.05"}}),
                .columns = 60,
                .whileRunning = [&](pid_t, int terminal) {
                  while (support::readStandInLog(tools.log).empty())
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                  winsize narrower{};
                  narrower.ws_col = 25;
                  narrower.ws_row = 24;
                  ::ioctl(terminal, TIOCSWINSZ, &narrower);
                }});
  EXPECT_EQ(result.exitStatus, 0);
  // The running step's line, drawn with the live lines.
  std::vector<std::string> running;
  for (const std::string& line : screenLines(result.out)) {
    if (line.starts_with("[1/1] ") && !line.ends_with(" s)")) running.push_back(line);
  }
  ASSERT_FALSE(running.empty());
  EXPECT_EQ(columnsOf(running.front()), 59u) << running.front();
  EXPECT_EQ(columnsOf(running.back()), 24u) << running.back();
  for (const std::string& line : liveLines(result.out)) EXPECT_LE(columnsOf(line), 59u);
  EXPECT_LE(columnsOf(liveLines(result.out).back()), 24u);
}

// With NO_COLOR or TERM=dumb a terminal is written as a pipe is.
TEST(LiveDisplay, IsPlainWithNoColorOrADumbTerminal) {
  for (const auto& [name, value] : {std::pair{"NO_COLOR", "1"}, std::pair{"TERM", "dumb"}}) {
    SCOPED_TRACE(name);
    SlowTools tools;
    std::map<std::string, std::string> env = {{"TERM", "xterm"}, {"SLOW_LINES", "30"}};
    env[name] = value;
    PtyRun result = runOnPty(PROGRESS_DEMO_BIN, {"npm a", "npm b"}, tools.dir.path, {.env = terminalEnv(tools, env)});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out.find_first_of("\r\x1b"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("[2/2] Kette 2: npm b\n"), std::string::npos);
  }
}

// Whether the process `pid` is gone (it may have become another's since,
// which a test run this short does not see).
bool gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Stop signals at random moments while both chains run, from a process or
// typed at the terminal, on a terminal or piped: both commands stop, none
// is left behind, the program ends by the signal, and on a terminal the
// last bytes clear the live lines and show the cursor again.
TEST(StopWhileBothRun, StopsBothCommandsAndLeavesTheTerminalClean) {
  rlimit none{};
  ::setrlimit(RLIMIT_CORE, &none);
  std::mt19937 random(20260117);
  struct Case {
    int signal;
    bool typed;  // Control-C at the terminal
    bool terminal;
  };
  std::vector<Case> cases;
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    cases.push_back({signal, false, true});
    cases.push_back({signal, false, false});
  }
  cases.push_back({SIGINT, true, true});
  for (int round = 0; round < 3; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(concat(::strsignal(c.signal), c.typed ? " typed" : "", c.terminal ? " on a terminal" : " piped",
                          ", round ", std::to_string(round)));
      SlowTools tools;
      const auto delay = std::chrono::milliseconds(random() % 400);
      const std::map<std::string, std::string> env = {
          {"TERM", "xterm"}, {"SLOW_LINES", "3000"}, {"SLOW_PAUSE", "0.02"}};
      const auto bothStarted = [&] {
        for (int look = 0; look < 2000 && tools.events().size() < 2; ++look) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::this_thread::sleep_for(delay);
      };
      int endSignal = 0;
      std::string out;
      if (c.terminal) {
        PtyRun result = runOnPty(PROGRESS_DEMO_BIN, {"npm a;npm a2", "npm b"}, tools.dir.path,
                                 {.env = terminalEnv(tools, env), .whileRunning = [&](pid_t program, int terminal) {
                                    bothStarted();
                                    if (c.typed) {
                                      (void)::write(terminal, "\x03", 1);
                                    } else {
                                      ::kill(program, c.signal);
                                    }
                                  }});
        endSignal = result.endSignal;
        out = result.out;
      } else {
        RunResult result = run(tools.dir.path, "",
                               {.env = tools.env(env),
                                .whileRunning =
                                    [&](pid_t program, const std::atomic<bool>&) {
                                      bothStarted();
                                      ::kill(program, c.signal);
                                    },
                                .program = PROGRESS_DEMO_BIN,
                                .args = {"npm a;npm a2", "npm b"}});
        endSignal = result.endSignal;
        out = result.out;
      }
      EXPECT_EQ(endSignal, c.signal) << out;
      const auto entries = tools.entries();
      int stopped = 0;
      for (const auto& entry : entries) {
        if (entry[0] == "start") {
          EXPECT_TRUE(gone(std::stoi(entry[1]))) << "left behind: " << entry[2];
        }
        if (entry[0] == "stopped") ++stopped;
        EXPECT_NE(entry[0], "end") << entry[2] << " ran to its end";
      }
      EXPECT_EQ(stopped, 2);
      if (c.terminal) {
        EXPECT_TRUE(out.ends_with("\r\x1b[J\x1b[?25h")) << out.substr(out.size() > 60 ? out.size() - 60 : 0);
      } else {
        EXPECT_EQ(out.find_first_of("\r\x1b"), std::string::npos);
      }
    }
  }
}

}  // namespace
}  // namespace e2e
