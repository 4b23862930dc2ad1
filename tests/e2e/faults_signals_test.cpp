// Signals while the program runs:
//   StopSignals         an interrupt, a termination, a hang-up or a quit
//                       leaves no temporary file and no torn file, also amid
//                       an in-place write, and ends the program by the signal
//   SignalToTheProgram  a signal sent to the program alone is passed on to
//                       the running child, whose end the program awaits
//   SignalFromTheTerminal  a key typed at the program's terminal reaches the
//                       child by itself; a copy passed on by a launcher does
//                       no harm, a second key ends the program at once
//   TheLauncherGoes     killed, the npm launcher takes the program with it
// Shared fixtures are in faults.h.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "faults.h"

namespace e2e {
namespace {

// SIGQUIT's default action writes a core file where the system is set up
// for them, into the project folder; the tests only need the end.
void withoutCoreFiles() {
  rlimit none{};
  ::setrlimit(RLIMIT_CORE, &none);
}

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
  withoutCoreFiles();
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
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

// The files of an uninterrupted run of `option`, by path below the project.
std::map<std::string, std::string> filesOfARun(char option, const RunSetup& setup) {
  TempDir dir;
  run(dir.path, answers(option), setup);
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), dir.path).string()] = readFile(entry.path());
  }
  return files;
}

// Whether `text` is one whole JSON object: it opens with a brace, and the
// brace that closes it is its last character but white space; a file cut
// short never closes, one with the rest of an older text after it closes
// early.
bool wholeJsonObject(const std::string& text) {
  const std::size_t end = text.find_last_not_of(" \t\r\n");
  if (text.empty() || text[0] != '{' || end == std::string::npos) return false;
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i <= end; ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    if (c == '{' || c == '[') ++depth;
    if (c == '}' || c == ']') --depth;
    if (depth == 0) return i == end;
  }
  return false;
}

// Interrupts at random moments of the small and the medium project, with
// and without tools that run, in an empty folder or over an earlier run's
// files that have second names (so they are written in place): none leaves
// a temporary file, every file is whole, old or new, and each run ends by
// its signal or completes. Bounded in time: as many rounds as fit into a
// few seconds.
TEST(StopSignals, NoRandomInterruptLeavesATemporaryFile) {
  withoutCoreFiles();
  std::mt19937 random(20261221);
  const std::array<int, 4> signals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  // Each way of running: the menu option, and whether the tools run.
  std::map<std::pair<char, bool>, std::map<std::string, std::string>> whole;
  for (char option : {'a', 'b'}) {
    for (bool tools : {true, false}) {
      TempDir dir;
      RunSetup setup;
      if (!tools) setup.env = {{"PATH", noTools(dir)}};
      whole[{option, tools}] = filesOfARun(option, setup);
    }
  }
  // An earlier run's files, one longer and one shorter than its new
  // content, each with a second name outside the project.
  std::string longer;
  while (longer.size() < 5000) longer += "# a line of an earlier run's file\n";
  const std::map<std::string, std::string> earlier = {
      {"Dockerfile", longer}, {"docker-compose.yml", "services: {}\n"}, {"backend/src/index.ts", longer}};
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  std::map<int, int> interrupted;
  int rounds = 0;
  for (; rounds < 400 && std::chrono::steady_clock::now() < giveUp; ++rounds) {
    TempDir dir;
    const int signal = signals[random() % signals.size()];
    const auto delay = std::chrono::microseconds(random() % 6000);
    const char option = rounds % 4 < 2 ? 'a' : 'b';
    const bool tools = rounds % 2 != 0;
    const bool overEarlier = rounds % 3 == 0;
    if (overEarlier) {
      const std::string kept = fs::path(dir.path).parent_path().string() + "/kept";
      fs::create_directories(dir.path + "/backend/src");
      fs::create_directories(kept);
      for (const auto& [path, content] : earlier) {
        writeFile(dir.path + "/" + path, content);
        fs::create_hard_link(dir.path + "/" + path, kept + "/" + fs::path(path).filename().string());
      }
    }
    RunSetup setup;
    if (!tools) setup.env = {{"PATH", noTools(dir)}};
    setup.whileRunning = [&](pid_t program, const std::atomic<bool>&) {
      std::this_thread::sleep_for(delay);
      ::kill(program, signal);
    };
    RunResult result = run(dir.path, answers(option), setup);
    SCOPED_TRACE(concat("round ", std::to_string(rounds), ", ", ::strsignal(signal),
                        overEarlier ? ", over an earlier run" : ""));
    EXPECT_EQ(strayFilesUnder(dir.path), std::vector<std::string>{});
    if (result.endSignal != 0) {
      ++interrupted[signal];
      EXPECT_EQ(result.endSignal, signal);
    } else {
      EXPECT_TRUE(result.exitStatus == 0 || result.exitStatus == 2) << result.exitStatus << result.err;
    }
    // create-react-app's stand-in writes the manifest itself; stopped by the
    // signal passed on to it, it may leave it cut short.
    const auto commands = loggedCommands(dir.path);
    const bool toolStoppedInCreateReactApp = result.endSignal != 0 && !commands.empty() && commands.back().size() > 1 &&
                                             commands.back()[1] == "create-react-app";
    // So does npm's, in npm init, the backend's.
    const bool toolStoppedInNpmInit = result.endSignal != 0 && !commands.empty() && commands.back().size() > 1 &&
                                      commands.back()[0] == "npm" && commands.back()[1] == "init";
    const auto& expected = whole[{option, tools}];
    for (const auto& entry : fs::recursive_directory_iterator(dir.path)) {
      if (!entry.is_regular_file()) continue;
      const std::string path = fs::relative(entry.path(), dir.path).string();
      const std::string content = readFile(entry.path());
      if (path == "frontend/package.json") {
        EXPECT_TRUE(toolStoppedInCreateReactApp || wholeJsonObject(content)) << path << ":\n" << content;
      } else if (path == "backend/package.json" && toolStoppedInNpmInit) {
        continue;
      } else {
        ASSERT_TRUE(expected.contains(path)) << path << " is no file of an uninterrupted run";
        const bool old = overEarlier && earlier.contains(path) && content == earlier.at(path);
        EXPECT_TRUE(old || content == expected.at(path)) << path << " is torn: " << content.size() << " bytes";
      }
    }
  }
  for (int signal : signals) EXPECT_GT(interrupted[signal], 0) << ::strsignal(signal) << " in " << rounds << " rounds";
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

// The first npm command of a run, which notes its process id in `notes`/pid
// and waits to be stopped, away from the pipes the test reads, so that only
// the program's own end ends the run. Each stop signal it gets it notes in
// `notes`/got; then it ends a moment later ("ended"), or, holding on, goes
// on running.
struct WaitingNpm {
  std::string notes;
  explicit WaitingNpm(const TempDir& dir) : notes(fs::path(dir.path).parent_path().string() + "/child") {
    fs::create_directories(notes);
  }
  WaitingNpm(const WaitingNpm&) = delete;
  WaitingNpm& operator=(const WaitingNpm&) = delete;
  ~WaitingNpm() {
    if (exists(notes + "/pid")) ::kill(std::stoi(readFile(notes + "/pid")), SIGKILL);
  }
  [[nodiscard]] std::string script(bool holdsOn) const {
    const std::string onSignal =
        holdsOn ? concat("echo got >> ", notes, "/got")
                : concat("echo got >> ", notes, "/got; /bin/sleep 0.3; echo ended >> ", notes, "/got; exit 0");
    return concat("if [ ! -e ", notes, "/pid ]; then exec >/dev/null 2>&1; echo $$ > ", notes, "/pid.new; trap '",
                  onSignal, "' TERM HUP INT QUIT; /bin/mv ", notes, "/pid.new ", notes,
                  "/pid; while :; do /bin/sleep 0.02; done; fi");
  }
  // Whether `file` of the notes comes to hold `content`, within seconds.
  [[nodiscard]] bool waitFor(const std::string& file, const std::string& content) const {
    for (int look = 0; look < 2000; ++look) {
      if (exists(notes + "/" + file) && readFile(notes + "/" + file).find(content) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  [[nodiscard]] bool running() const { return waitFor("pid", "\n"); }
  // What it noted by the time the program had ended.
  [[nodiscard]] std::string got() const { return exists(notes + "/got") ? readFile(notes + "/got") : ""; }
};

// A stop signal sent to the program alone while npm runs: npm gets it too,
// the program waits for its end and then ends by the signal. A second
// signal ends the program at once, even while npm holds on.
TEST(SignalToTheProgram, IsPassedOnToTheRunningChild) {
  withoutCoreFiles();
  struct Case {
    int signal;
    bool childHoldsOn;  // it notes the signal and goes on running
    int sent;           // how many times the signal is sent
    std::string childGets;
  };
  std::vector<Case> cases;
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    cases.push_back({signal, false, 1, "got\nended\n"});
    cases.push_back({signal, true, 2, "got\n"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(::strsignal(c.signal)) + (c.childHoldsOn ? ", the child holds on" : ""));
    TempDir dir;
    WaitingNpm npm(dir);
    RunSetup setup;
    setup.env = {{"STANDIN_SCRIPT_npm", npm.script(c.childHoldsOn)}};
    setup.whileRunning = [&](pid_t program, const std::atomic<bool>&) {
      if (!npm.running()) return;
      ::kill(program, c.signal);
      if (c.sent == 2 && npm.waitFor("got", "got")) ::kill(program, c.signal);
    };
    RunResult result = run(dir.path, answers('a'), setup);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.endSignal, c.signal) << result.out << result.err;
    EXPECT_EQ(npm.got(), c.childGets) << "the program ended after the child";
    EXPECT_EQ(result.out.find("Fehler"), std::string::npos) << result.out;
  }
}

// ------------------------------------------------ a key typed at the terminal

// Whether the child `pid` (with its process group, if it leads one) ends
// within `bound`; it is reaped, killed first if it has not.
bool endsWithin(pid_t pid, std::chrono::milliseconds bound, int& status) {
  const auto giveUp = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < giveUp) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return false;
}

struct TerminalRun {
  int endSignal = 0;
  bool timedOut = false;
};

// What stands between the terminal and the program.
enum class Between {
  Nothing,     // the program leads the terminal's session itself
  AForwarder,  // a launcher passes every stop signal it gets on, as the npm launcher does
};

// The forwarder's program, for its signal handler.
volatile std::sig_atomic_t forwardTo = 0;

void forward(int signal) { ::kill(static_cast<pid_t>(forwardTo), signal); }

// Runs the program in `cwd` in a session of its own whose controlling
// terminal is a pseudo-terminal, without echo, into which `input` is typed;
// standard output and error go to a file beside the project. `meanwhile`
// gets a way to type more. The program's end is seen through the
// forwarder, which ends the way the program did.
TerminalRun runOnTerminal(const std::string& cwd, const std::string& input,
                          const std::map<std::string, std::string>& env, Between between,
                          const std::function<void(const std::function<void(const char*)>&)>& meanwhile) {
  std::vector<std::string> entries = environmentOfARun(cwd, env);
  std::vector<char*> envp;
  envp.reserve(entries.size() + 1);
  for (auto& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string bin = PROJEKTSTART_BIN;
  std::array<char*, 2> argv = {bin.data(), nullptr};
  const std::string outPath = fs::path(cwd).parent_path().string() + "/output.txt";

  int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) return {.timedOut = true};
  const std::string far = ::ptsname(terminal);
  {
    int end = ::open(far.c_str(), O_RDWR | O_NOCTTY);
    termios settings{};
    if (end < 0 || ::tcgetattr(end, &settings) != 0) return {.timedOut = true};
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(end, TCSANOW, &settings);
    ::close(end);
  }
  pid_t leader = ::fork();
  if (leader == 0) {
    ::setsid();
    // As started from a terminal, whatever started the tests ignored.
    support::stopSignalsAtTheirDefault();
    int end = ::open(far.c_str(), O_RDWR);  // the session's controlling terminal
    if (end < 0) ::_exit(120);
    ::ioctl(end, TIOCSCTTY, 0);
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(end, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    for (int fd : {end, out, terminal}) ::close(fd);
    if (::chdir(cwd.c_str()) != 0) ::_exit(121);
    if (between == Between::Nothing) {
      ::execve(bin.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    pid_t program = ::fork();
    if (program == 0) {
      ::execve(bin.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    forwardTo = program;
    struct sigaction passOn {};
    passOn.sa_handler = forward;
    passOn.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaction(signal, &passOn, nullptr);
    int status = 0;
    while (::waitpid(program, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
      ::signal(WTERMSIG(status), SIG_DFL);
      ::raise(WTERMSIG(status));
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
  }
  auto type = [&](const char* text) { (void)::write(terminal, text, std::strlen(text)); };
  type(input.c_str());
  meanwhile(type);
  TerminalRun result;
  int status = 0;
  result.timedOut = !endsWithin(leader, std::chrono::seconds(20), status);
  ::close(terminal);
  if (WIFSIGNALED(status)) result.endSignal = WTERMSIG(status);
  return result;
}

// Control-C or Control-\ typed while npm runs: the terminal gives the
// signal to npm and the program alike, npm ends, and then the program ends
// by the signal. Through a launcher that passes on what it gets, the program
// gets a second copy, which changes nothing; a second key typed ends the
// program at once, while npm holds on.
TEST(SignalFromTheTerminal, ReachesTheChildAndEndsTheProgramAfterIt) {
  withoutCoreFiles();
  struct Case {
    int signal;
    const char* key;
    Between between;
    int typed;
    std::string childGets;  // by the time the program has ended
  };
  std::vector<Case> cases;
  for (auto [signal, key] : {std::pair{SIGINT, "\x03"}, std::pair{SIGQUIT, "\x1c"}}) {
    cases.push_back({signal, key, Between::Nothing, 1, "got\nended\n"});
    cases.push_back({signal, key, Between::AForwarder, 1, "got\nended\n"});
    cases.push_back({signal, key, Between::Nothing, 2, ""});
    cases.push_back({signal, key, Between::AForwarder, 2, ""});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(concat(::strsignal(c.signal), c.between == Between::AForwarder ? " through a launcher" : "",
                        c.typed == 2 ? ", typed twice" : ""));
    TempDir dir;
    WaitingNpm npm(dir);
    const bool holdsOn = c.typed == 2;
    TerminalRun result = runOnTerminal(dir.path, answers('a'), {{"STANDIN_SCRIPT_npm", npm.script(holdsOn)}}, c.between,
                                       [&](const std::function<void(const char*)>& type) {
                                         if (!npm.running()) return;
                                         type(c.key);
                                         if (c.typed == 2 && npm.waitFor("got", "got")) type(c.key);
                                       });
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.endSignal, c.signal);
    if (holdsOn) {
      EXPECT_EQ(npm.got().find("ended"), std::string::npos);
    } else {
      EXPECT_EQ(npm.got(), c.childGets) << "npm got the signal once and ended before the program";
    }
  }
}

// ------------------------------------------------------- the launcher goes

#if defined(__linux__)

// The program's process, a child of `parent`, once it runs.
pid_t childProgramOf(pid_t parent) {
  for (int look = 0; look < 2000; ++look) {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      const std::string stat = exists(entry.path().string() + "/stat") ? readFile(entry.path().string() + "/stat") : "";
      const auto close = stat.rfind(')');
      if (close == std::string::npos) continue;
      // pid (comm) state ppid
      std::istringstream fields(stat.substr(close + 2));
      std::string state;
      long ppid = 0;
      fields >> state >> ppid;
      std::error_code unreadable;
      if (ppid == parent && fs::read_symlink(entry.path() / "exe", unreadable) == fs::path(PROJEKTSTART_BIN)) {
        return std::stoi(name);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return 0;
}

// The npm launcher names itself in PROJEKTSTART_LAUNCHER_PID; here a shell
// stands in for it. Killed with SIGKILL, the launcher takes the program with
// it, as SIGTERM would: waiting for its first answer, the program ends at
// once; while npm runs, npm gets SIGTERM, and the program ends after it. The
// test process takes the orphaned program as its own (a Linux subreaper) to
// see how it ended.
TEST(TheLauncherGoes, AndTheProgramGoesAsOnSigterm) {
  struct Case {
    const char* when;
    bool npmRuns;
  };
  for (const Case& c : {Case{"waiting for the first answer", false}, Case{"while npm runs", true}}) {
    SCOPED_TRACE(c.when);
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    TempDir dir;
    WaitingNpm npm(dir);
    pid_t program = 0;
    RunSetup setup;
    setup.env = {{"STANDIN_SCRIPT_npm", npm.script(false)}};
    // The shell stays the program's parent, as the launcher does.
    setup.shellFirst = "export PROJEKTSTART_LAUNCHER_PID=$$\n\"$0\" \"$@\"\nexit $?";
    setup.terminal = !c.npmRuns;  // then no answer comes
    setup.limit = std::chrono::seconds(10);
    setup.whileRunning = [&](pid_t launcher, const std::atomic<bool>&) {
      program = childProgramOf(launcher);
      if (program == 0 || (c.npmRuns && !npm.running())) return;
      ::kill(launcher, SIGKILL);
    };
    RunResult result = run(dir.path, c.npmRuns ? answers('a') : "", setup);
    EXPECT_EQ(result.endSignal, SIGKILL) << "the launcher";
    ASSERT_NE(program, 0);
    int status = 0;
    const bool ended = endsWithin(program, std::chrono::seconds(10), status);
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_TRUE(ended) << "the program outlived its launcher";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    if (c.npmRuns) {
      EXPECT_EQ(npm.got(), "got\nended\n");
    }
    EXPECT_EQ(strayFilesUnder(dir.path), std::vector<std::string>{});
  }
}

#endif

}  // namespace
}  // namespace e2e
