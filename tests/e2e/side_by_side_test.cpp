// A run with options runs the frontend's and the backend's chains side by
// side, under its progress display. npm is the slow stand-in
// (tests/support/slow_tool.sh), which logs each start and end, after the
// stand-in of every test (tests/support/standin.sh), which lays down what
// create-vite would:
//   SideBySide  both chains run at once and leave the same files and the
//               same state file as one command at a time (--jobs 1); piped
//               the step lines come with the tools' lines, folded with
//               --quiet, create-vite's closing advice never shown but with
//               --verbose; a failed step's output stands under its line;
//               without --strict the other chain goes on, with --strict
//               its running command is stopped, on either side
//   StopSideBySide  a stop signal at a random moment while both chains run
//               stops both commands and leaves none behind
//   LiveProgress  on a terminal: live lines within its width, carriage
//               returns, the cursor shown again; plain with NO_COLOR

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "progress.h"
#include "pty.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using support::exists;
using support::readFile;

const Args kVite = {"--kind", "b", "--name", "shop", "--server", "express", "--frontend", "vite", "--yes"};

// The slow npm after the stand-in: the stand-in lays down the app, create
// says the advice create-vite ends with, then the slow tool, in the
// script's place, prints and logs.
struct SlowNpm {
  TempDir dir;
  std::string base = fs::path(dir.path).parent_path().string();
  std::string bin = base + "/slow-bin";
  std::string log = base + "/slow.log";
  std::string meet = base + "/meet";
  SlowNpm() {
    fs::create_directories(bin + "/standin");
    fs::create_directories(meet);
    fs::copy_file(std::string(TEST_SOURCE_DIR) + "/support/standin.sh", bin + "/standin/npm");
    fs::copy_file(SLOW_TOOL_SCRIPT, bin + "/slow");
    std::ofstream(bin + "/npm") << "#!/bin/sh\n"
                                << "STANDIN_LOG=/dev/null '" << bin << R"(/standin/npm' "$@" || exit)"
                                << "\n"
                                << R"(if [ "$1" = create ]; then printf '\nDone. Now run:\n\n  cd frontend\n)"
                                << R"(  npm install\n  npm run dev\n'; fi)"
                                << "\n"
                                << "exec '" << bin << R"(/slow' "$@")"
                                << "\n";
    for (const char* file : {"/npm", "/slow", "/standin/npm"}) fs::permissions(bin + file, fs::perms::owner_all);
  }
  [[nodiscard]] std::map<std::string, std::string> env(std::map<std::string, std::string> more = {}) const {
    more.emplace("PATH", bin + ":/bin:/usr/bin");
    more.emplace("SLOW_LOG", log);
    return more;
  }
  // The log's lines, each its fields: what, process id, arguments, more.
  [[nodiscard]] std::vector<std::vector<std::string>> entries() const {
    return exists(log) ? support::readStandInLog(log) : std::vector<std::vector<std::string>>{};
  }
  // The events, "start init", "end create", in their order: each with the
  // command's first argument.
  [[nodiscard]] std::vector<std::string> events() const {
    std::vector<std::string> events;
    for (const auto& entry : entries()) events.push_back(entry[0] + " " + entry[2].substr(0, entry[2].find(' ')));
    return events;
  }
  [[nodiscard]] RunResult run(Args args, std::map<std::string, std::string> more = {}) const {
    return e2e::run(dir.path, "", {.env = env(std::move(more)), .args = std::move(args)});
  }
};

Args with(Args args, const Args& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Every file below `folder` with its contents, but the installed packages.
std::map<std::string, std::string> filesBelow(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = readFile(entry.path().string());
  }
  return files;
}

std::size_t indexOf(const std::vector<std::string>& events, const std::string& event) {
  return static_cast<std::size_t>(std::find(events.begin(), events.end(), event) - events.begin());
}

// create-vite and npm init wait for each other before they print: only side
// by side do both begin before either ends. The run leaves what one command
// at a time leaves, the state file byte for byte.
TEST(SideBySide, TheFrontendsAndTheBackendsChainsRunAtOnceAndLeaveWhatOneAtATimeLeaves) {
  SlowNpm both;
  const RunResult sideBySide = both.run(kVite, {{"SLOW_MEET", both.meet}});
  EXPECT_EQ(sideBySide.exitStatus, 0) << sideBySide.out;
  const auto events = both.events();
  ASSERT_GE(events.size(), 4u);
  EXPECT_LT(indexOf(events, "start create"), indexOf(events, "end init")) << testing::PrintToString(events);
  EXPECT_LT(indexOf(events, "start init"), indexOf(events, "end create")) << testing::PrintToString(events);

  SlowNpm one;
  const RunResult oneAtATime = one.run(with(kVite, {"--jobs", "1"}));
  EXPECT_EQ(oneAtATime.exitStatus, 0) << oneAtATime.out;
  const auto sequence = one.events();
  ASSERT_EQ(sequence.size(), 12u) << testing::PrintToString(sequence);
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    EXPECT_TRUE(sequence[i].starts_with(i % 2 == 0 ? "start " : "end ")) << testing::PrintToString(sequence);
  }
  EXPECT_EQ(filesBelow(both.dir.path), filesBelow(one.dir.path));
  EXPECT_EQ(readFile(both.dir.path + "/.projektstart.json"), readFile(one.dir.path + "/.projektstart.json"));
  // The run's messages, besides its progress, are the same too.
  EXPECT_EQ(plainText(sideBySide.out), plainText(oneAtATime.out));
}

// Piped: a numbered line as each step starts and ends; the tools' lines after
// their step's number, or none with --quiet; create-vite's advice only with
// --verbose.
TEST(SideBySide, PipedTheStepLinesComeWithTheToolsLinesOrFoldedWithQuiet) {
  struct Case {
    const char* option;
    bool toolLines;
    bool advice;
  };
  for (const Case& c : {Case{nullptr, true, false}, Case{"--quiet", false, false}, Case{"--verbose", true, true}}) {
    SCOPED_TRACE(c.option == nullptr ? "by default" : c.option);
    SlowNpm npm;
    const RunResult result = npm.run(c.option == nullptr ? kVite : with(kVite, {c.option}), {{"SLOW_LINES", "12"}});
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(result.out.find_first_of("\r\x1b"), std::string::npos);
    EXPECT_NE(result.out.find("[1/24] Frontend: App mit create-vite anlegen\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("[1/24] Frontend: App mit create-vite anlegen ("), std::string::npos);
    EXPECT_NE(result.out.find("[5/24] Backend: package.json anlegen (npm init)\n"), std::string::npos);
    EXPECT_NE(
        result.out.find("] Backend: Pakete installieren (express@5.3.0, dotenv@18.0.10, @types/express@5.0.6, …)"),
        std::string::npos);
    EXPECT_NE(result.out.find("[12/24] Datei neu: backend/tsconfig.json\n"), std::string::npos);
    EXPECT_EQ(result.out.find("[5] init line 12 of 12\n") != std::string::npos, c.toolLines);
    EXPECT_EQ(result.out.find("Done. Now run:") != std::string::npos, c.advice);
    EXPECT_EQ(result.out.find("  npm run dev\n") != std::string::npos, c.advice);
    EXPECT_NE(result.out.find(kNextStepsHeading), std::string::npos);
  }
}

// A failed step: its line says so, its tool's last lines stand under it
// (folded), the closing block names it and the run ends with status 3. With
// the other chain's steps ending well, its files are there; of the failed
// chain only what does not read the failure.
TEST(SideBySide, AFailedStepsOutputStandsUnderItAndTheOtherChainGoesOn) {
  SlowNpm npm;
  const RunResult result = npm.run(with(kVite, {"--quiet"}), {{"SLOW_FAIL", "init"}, {"SLOW_FAIL_LINES", "3"}});
  EXPECT_EQ(result.exitStatus, 3) << result.out;
  const std::string failed = "[5/24] Backend: package.json anlegen (npm init): fehlgeschlagen nach ";
  const std::size_t at = result.out.find(failed);
  ASSERT_NE(at, std::string::npos) << result.out;
  const std::string after = result.out.substr(result.out.find('\n', at) + 1);
  EXPECT_TRUE(
      after.starts_with("    init line 1 of 3\n    init line 2 of 3\n    init line 3 of 3\n"
                        "    init failed: ERR! something went wrong\n"))
      << after;
  EXPECT_EQ(result.out.find("init line 4"), std::string::npos);
  const auto account = failedSteps(result.out);
  ASSERT_EQ(account.size(), 1u) << result.out;
  EXPECT_NE(account[0].find("npm init -y"), std::string::npos) << account[0];
  const auto events = npm.events();
  EXPECT_NE(std::find(events.begin(), events.end(), "end create"), events.end());
  EXPECT_TRUE(exists(npm.dir.path + "/frontend/vite.config.ts"));
  EXPECT_TRUE(exists(npm.dir.path + "/.projektstart.json"));
}

// --strict: the first failure, on either side, stops the other chain's
// running command as SIGTERM does; nothing further starts or is written,
// and the closing block names the failure alone.
TEST(SideBySide, StrictStopsTheOtherChainsRunningCommandOnEitherSide) {
  struct Case {
    const char* failing;  // the failing command's first argument
    const char* other;    // the other chain's command running then
    const char* named;    // in the account
  };
  for (const Case& c :
       {Case{"create", "init", "npm create vite@9.4.1 frontend"}, Case{"init", "create", "npm init -y"}}) {
    SCOPED_TRACE(c.failing);
    SlowNpm npm;
    const RunResult result = npm.run(with(kVite, {"--strict"}), {{"SLOW_MEET", npm.meet},
                                                                 {"SLOW_FAIL", c.failing},
                                                                 {"SLOW_FAIL_LINES", "1"},
                                                                 {"SLOW_LINES", "3000"},
                                                                 {"SLOW_PAUSE", "0.05"}});
    EXPECT_EQ(result.exitStatus, 3) << result.out;
    const auto entries = npm.entries();
    std::vector<std::string> events = npm.events();
    ASSERT_EQ(events.size(), 4u) << testing::PrintToString(events);
    // Both began, in either order; the failing one ended, the other was stopped.
    EXPECT_EQ((std::set<std::string>{events[0], events[1]}),
              (std::set<std::string>{"start " + std::string(c.failing), "start " + std::string(c.other)}));
    EXPECT_EQ(events[2], "end " + std::string(c.failing));
    EXPECT_EQ(events[3], "stopped " + std::string(c.other));
    EXPECT_EQ(entries.back().back(), "TERM");
    EXPECT_NE(result.out.find("; mit --strict wird nichts Weiteres ausgeführt oder geschrieben. Abbruch.\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find(": angehalten nach "), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find(kNextStepsHeading), std::string::npos);
    const auto account = failedSteps(result.out);
    ASSERT_EQ(account.size(), 1u) << result.out;
    EXPECT_NE(account[0].find(c.named), std::string::npos) << account[0];
    for (const char* path : {".projektstart.json", "backend/tsconfig.json", ".vscode", "docker-compose.yml"}) {
      EXPECT_FALSE(exists(npm.dir.path + "/" + path)) << path;
    }
  }
}

// The plan shows which steps run side by side, and with --jobs 1 none.
TEST(SideBySide, ThePlanMarksEachChainsStepsWithItsLetter) {
  SlowNpm npm;
  const RunResult plan = npm.run(with(kVite, {"-n"}));
  EXPECT_NE(plan.out.find("  [1/24] A Befehl in .: npm create vite@9.4.1 frontend"), std::string::npos) << plan.out;
  EXPECT_NE(plan.out.find("  [5/24] B Befehl in backend: npm init -y\n"), std::string::npos);
  EXPECT_NE(plan.out.find("  [13/24]   Datei neu: docker-compose.yml\n"), std::string::npos);
  EXPECT_NE(plan.out.find("\nDie Schritte A und B laufen nebeneinander"), std::string::npos);
  const RunResult one = npm.run(with(kVite, {"-n", "--jobs", "1"}));
  EXPECT_NE(one.out.find("  [5/24] Befehl in backend: npm init -y\n"), std::string::npos) << one.out;
  EXPECT_EQ(one.out.find("nebeneinander"), std::string::npos);
  EXPECT_TRUE(npm.entries().empty());
}

bool gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Each stop signal at a random moment while both chains run, from a process
// or typed at the terminal: both commands are stopped, none is left behind,
// the program ends by the signal, a terminal is left clean.
TEST(StopSideBySide, EveryStopSignalStopsBothCommandsAndLeavesNoneBehind) {
  rlimit none{};
  ::setrlimit(RLIMIT_CORE, &none);
  std::mt19937 random(20260301);
  struct Case {
    int signal;
    bool typed;
    bool terminal;
  };
  std::vector<Case> cases;
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) cases.push_back({signal, false, signal != SIGTERM});
  cases.push_back({SIGTERM, false, true});
  cases.push_back({SIGINT, true, true});
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(concat(::strsignal(c.signal), c.typed ? " typed" : "", c.terminal ? " on a terminal" : " piped",
                          ", round ", std::to_string(round)));
      SlowNpm npm;
      const auto delay = std::chrono::milliseconds(random() % 300);
      const auto env = npm.env({{"TERM", "xterm"}, {"SLOW_LINES", "3000"}, {"SLOW_PAUSE", "0.02"}});
      const auto bothRun = [&] {
        for (int look = 0; look < 2000 && npm.events().size() < 2; ++look) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::this_thread::sleep_for(delay);
      };
      int endSignal = 0;
      std::string out;
      if (c.terminal) {
        const PtyRun result =
            runOnPty(PROJEKTSTART_BIN, kVite, npm.dir.path,
                     {.env = environmentOfARun(npm.dir.path, env), .whileRunning = [&](pid_t program, int terminal) {
                        bothRun();
                        if (c.typed) {
                          (void)::write(terminal, "\x03", 1);
                        } else {
                          ::kill(program, c.signal);
                        }
                      }});
        endSignal = result.endSignal;
        out = result.out;
      } else {
        const RunResult result = e2e::run(npm.dir.path, "",
                                          {.env = env,
                                           .whileRunning =
                                               [&](pid_t program, const std::atomic<bool>&) {
                                                 bothRun();
                                                 ::kill(program, c.signal);
                                               },
                                           .args = kVite});
        endSignal = result.endSignal;
        out = result.out;
      }
      EXPECT_EQ(endSignal, c.signal) << out;
      int stopped = 0;
      for (const auto& entry : npm.entries()) {
        if (entry[0] == "start") {
          EXPECT_TRUE(gone(std::stoi(entry[1]))) << "left behind: " << entry[2];
        }
        if (entry[0] == "stopped") ++stopped;
        EXPECT_NE(entry[0], "end") << entry[2] << " ran to its end";
      }
      EXPECT_EQ(stopped, 2);
      EXPECT_FALSE(exists(npm.dir.path + "/.projektstart.json"));
      EXPECT_FALSE(exists(npm.dir.path + "/.projektstart.lock"));
      if (c.terminal) {
        EXPECT_TRUE(out.ends_with("\r\x1b[J\x1b[?25h")) << out.substr(out.size() > 80 ? out.size() - 80 : 0);
      } else {
        EXPECT_EQ(out.find_first_of("\r\x1b"), std::string::npos);
      }
    }
  }
}

// On a terminal 50 columns wide the live lines stand under the running
// steps, each within 49 columns, drawn with carriage returns and the cursor
// hidden, and the tools' lines are folded; with NO_COLOR it is written as a
// pipe is, the tools' lines too.
TEST(LiveProgress, DrawsEachRunningStepsLiveLineWithinTheWidthOrNoneWithNoColor) {
  for (bool noColor : {false, true}) {
    SCOPED_TRACE(noColor ? "NO_COLOR" : "xterm");
    SlowNpm npm;
    std::map<std::string, std::string> more = {{"TERM", "xterm"}, {"SLOW_LINES", "40"}, {"SLOW_PAUSE", "0.15"}};
    if (noColor) more["NO_COLOR"] = "1";
    const PtyRun result = runOnPty(PROJEKTSTART_BIN, kVite, npm.dir.path,
                                   {.env = environmentOfARun(npm.dir.path, npm.env(more)), .columns = 50});
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    // Folded on a terminal that shows live lines; otherwise as piped.
    EXPECT_EQ(result.out.find("[5] init line 40 of 40\n") == std::string::npos, !noColor);
    if (noColor) {
      EXPECT_EQ(result.out.find_first_of("\r\x1b"), std::string::npos);
      EXPECT_NE(result.out.find("[5/24] Backend: package.json anlegen (npm init)\n"), std::string::npos);
      continue;
    }
    EXPECT_NE(result.out.find("\r\x1b[J\x1b[?25l"), std::string::npos);
    std::vector<std::string> live;
    for (const std::string& line : screenLines(result.out)) {
      const std::size_t text = line.find_first_not_of(' ');
      if (text >= 6 && text != std::string::npos && line[text] >= '0' && line[text] <= '9') live.push_back(line);
    }
    ASSERT_FALSE(live.empty()) << result.out;
    for (const std::string& line : live) EXPECT_LE(columnsOf(line), 49u) << line;
    EXPECT_NE(std::find_if(live.begin(), live.end(),
                           [](const std::string& line) { return line.find(" s  init line ") != std::string::npos; }),
              live.end());
    // Both chains' steps stood as live lines at the same time: two running
    // steps' lines in one drawing.
    EXPECT_NE(result.out.find("\x1b[4A"), std::string::npos);
    EXPECT_NE(result.out.find("\x1b[?25h"), std::string::npos);
    EXPECT_NE(result.out.find(kNextStepsHeading), std::string::npos);
  }
}

}  // namespace
}  // namespace e2e
