#include "harness.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "support.h"

namespace e2e {

std::string portPrompt(const std::string& service, long long defaultPort) {
  return "Gib den Port für " + service + " ein (Drücke Enter für den Standardwert " + std::to_string(defaultPort) +
         "): ";
}

std::string answers(char option, const std::string& server) {
  std::string input = std::string(1, option) + "\nshop-app\n";
  if (option != 'c') input += server + "\n\n";
  if (option == 'b') input += "\n\n";
  return input;
}

namespace {

// The indented lines of the block from `from` to the end of `out`, each
// without its indent; `what` names the block in a complaint.
std::vector<std::string> indentedToTheEnd(const std::string& out, std::size_t from, const std::string& what) {
  std::vector<std::string> lines;
  std::size_t line = from;
  while (line < out.size()) {
    if (out.compare(line, 2, "  ") != 0) throw std::runtime_error(concat(what, " is not the end: ", out));
    const std::size_t end = out.find('\n', line);
    if (end == std::string::npos) throw std::runtime_error(concat(what, " ends without a line end"));
    lines.push_back(out.substr(line + 2, end - line - 2));
    line = end + 1;
  }
  return lines;
}

// Where the account of failed steps begins, or the end of `out`.
std::size_t accountAt(const std::string& out) {
  const std::size_t at = out.rfind(kFailedHeading);
  return at == std::string::npos ? out.size() : at;
}

}  // namespace

std::vector<std::string> failedSteps(const std::string& out) {
  const std::size_t at = accountAt(out);
  if (at == out.size()) return {};
  return indentedToTheEnd(out, at + kFailedHeading.size(), "the account of failed steps");
}

std::string beforeNextSteps(const std::string& out) {
  std::string beforeAccount = out.substr(0, accountAt(out));
  const std::size_t at = beforeAccount.find(kNextStepsHeading);
  if (at == std::string::npos) return beforeAccount;
  // Nothing but indented lines may follow the heading.
  indentedToTheEnd(beforeAccount, at + kNextStepsHeading.size(), "the block of next steps");
  return beforeAccount.substr(0, at);
}

namespace {

// Whether `line` begins with "[digits/digits] " (`total`) or "[digits] ".
bool numbered(std::string_view line, bool total) {
  if (line.empty() || line[0] != '[') return false;
  std::size_t i = 1;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
    return i > start;
  };
  if (!digits()) return false;
  if (total) {
    if (i >= line.size() || line[i] != '/') return false;
    ++i;
    if (!digits()) return false;
  }
  return line.substr(i, 2) == "] ";
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(begin, end - begin));
    begin = end;
  }
  return lines;
}

}  // namespace

std::string withoutProgress(const std::string& out) {
  std::string kept;
  bool underStep = false;
  for (const std::string& line : linesOf(out)) {
    if (numbered(line, true) || numbered(line, false)) {
      underStep = numbered(line, true);
      continue;
    }
    if (underStep && line.starts_with("    ")) continue;
    underStep = false;
    kept += line;
  }
  return kept;
}

std::string planWithoutNumbers(const std::string& out) {
  std::string kept;
  for (const std::string& line : linesOf(out)) {
    if (line.starts_with("Die Schritte ") && line.find(" laufen nebeneinander") != std::string::npos) continue;
    if (line.starts_with("  ") && numbered(std::string_view(line).substr(2), true)) {
      std::string_view rest = std::string_view(line).substr(line.find("] ") + 2);
      // A chain's letter and the spaces after it, or the spaces of none.
      std::size_t letters = 0;
      while (letters < rest.size() && rest[letters] >= 'A' && rest[letters] <= 'Z') ++letters;
      if (letters < rest.size() && rest[letters] == ' ' && letters <= 2) {
        rest.remove_prefix(letters);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
      } else if (letters == 0) {
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
      }
      kept += "  ";
      kept += rest;
      continue;
    }
    kept += line;
  }
  return kept;
}

TempDir::TempDir() : path(root.path + "/project") { std::filesystem::create_directory(path); }

const std::string& standInDir() {
  // Made on first use, removed when the test process ends.
  static const support::ScratchDir dir{"e2e-tools"};
  static const bool made = [] {
    makeStandIns(dir.path, {"npm", "npx", "rm", "pnpm", "yarn", "bun", "bunx"});
    return true;
  }();
  (void)made;
  return dir.path;
}

std::vector<std::string> environmentOfARun(const std::string& cwd, const std::map<std::string, std::string>& env) {
  std::map<std::string, std::string> environment = {
      {"PATH", standInDir()},
      {"STANDIN_LOG", std::filesystem::path(cwd).parent_path().string() + "/commands.log"},
      {"LANG", "C.UTF-8"},
  };
  for (const auto& [key, value] : env) environment[key] = value;
  std::vector<std::string> entries;
  entries.reserve(environment.size());
  for (const auto& [key, value] : environment) entries.push_back(concat(key, "=", value));
  return entries;
}

RunResult run(const std::string& cwd, const std::string& input, const RunSetup& setup) {
  std::vector<std::string> entries = environmentOfARun(cwd, setup.env);
  std::vector<char*> envp;
  envp.reserve(entries.size() + 1);
  for (auto& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);

  // The answers come from a file, so a program that stops reading early
  // cannot block the test.
  std::string inputPath = std::filesystem::path(cwd).parent_path().string() + "/stdin.txt";
  writeFile(inputPath, input);

  // A terminal's far end is opened here, its echo switched off before any
  // input arrives.
  int terminal = -1;
  int terminalEnd = -1;
  if (setup.terminal) {
    terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    terminalEnd = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY);
    termios settings{};
    if (terminalEnd < 0 || ::tcgetattr(terminalEnd, &settings) != 0) throw std::runtime_error("no pseudo-terminal");
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    if (::tcsetattr(terminalEnd, TCSANOW, &settings) != 0) throw std::runtime_error("no pseudo-terminal");
  }

  const std::string program = setup.program.empty() ? std::string(PROJEKTSTART_BIN) : setup.program;
  std::vector<std::string> words = {program};
  words.insert(words.end(), setup.args.begin(), setup.args.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  std::array<int, 2> outPipe{};
  std::array<int, 2> errPipe{};
  if (::pipe(outPipe.data()) != 0 || ::pipe(errPipe.data()) != 0) throw std::runtime_error("pipe failed");
  pid_t child = ::fork();
  if (child == 0) {
    int in = setup.terminal ? terminalEnd : ::open(inputPath.c_str(), O_RDONLY);
    if (terminal >= 0) ::close(terminal);
    ::dup2(in, 0);
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    for (int fd : {in, outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) ::close(fd);
    // A file the program inherits but must not hand on to its children.
    int stray = ::open("/dev/null", O_RDONLY);
    if (stray >= 0 && stray != 9) {
      ::dup2(stray, 9);
      ::close(stray);
    }
    if (setup.fileSizeLimit) {
      rlimit fileSize{};
      fileSize.rlim_cur = fileSize.rlim_max = *setup.fileSizeLimit;
      if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0) ::_exit(123);
    }
    if (setup.addressSpaceLimit) {
      rlimit addressSpace{};
      addressSpace.rlim_cur = addressSpace.rlim_max = *setup.addressSpaceLimit;
      if (::setrlimit(RLIMIT_AS, &addressSpace) != 0) ::_exit(122);
    }
    if (setup.group && (::setgroups(0, nullptr) != 0 || ::setgid(*setup.group) != 0)) ::_exit(124);
    if (setup.user && ::setuid(*setup.user) != 0) ::_exit(125);
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    // As started from a terminal, whatever started the tests ignored.
    support::stopSignalsAtTheirDefault();
    if (!setup.shellFirst.empty()) {
      std::string script = setup.shellFirst + "\nexec \"$0\" \"$@\"";
      std::vector<char*> shell = {const_cast<char*>("/bin/bash"), const_cast<char*>("-c"), script.data()};
      shell.insert(shell.end(), argv.begin(), argv.end());
      ::execve("/bin/bash", shell.data(), envp.data());
      ::_exit(127);
    }
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (setup.terminal) {
    ::close(terminalEnd);
    // Small enough for the terminal's buffer, so this does not wait for the
    // program to read.
    for (std::size_t done = 0; done < input.size();) {
      ssize_t n = ::write(terminal, input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
  std::atomic<bool> ended = false;
  std::thread alongside;
  if (setup.whileRunning) alongside = std::thread(setup.whileRunning, child, std::cref(ended));

  RunResult result;
  auto deadline = std::chrono::steady_clock::now() + setup.limit;
  std::array<pollfd, 2> fds = {{{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}}};
  const std::array<std::string*, 2> sinks = {&result.out, &result.err};
  std::vector<char> buffer(65536);
  int open = 2;
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      ::kill(child, SIGKILL);
      break;
    }
    int ready = ::poll(fds.data(), fds.size(), static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
      if (n > 0) {
        sinks[i]->append(buffer.data(), static_cast<std::size_t>(n));
        // Bound what a runaway program can make the test hold.
        if (sinks[i]->size() > (64u << 20)) {
          result.timedOut = true;
          ::kill(child, SIGKILL);
          open = 0;
          break;
        }
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (auto& fd : fds) {
    if (fd.fd >= 0) ::close(fd.fd);
  }
  ended = true;
  if (alongside.joinable()) alongside.join();
  int status = 0;
  ::waitpid(child, &status, 0);
  if (terminal >= 0) ::close(terminal);
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.endSignal = WTERMSIG(status);
  return result;
}

std::vector<std::vector<std::string>> loggedCommands(const std::string& cwd) {
  return support::readStandInLog(std::filesystem::path(cwd).parent_path().string() + "/commands.log");
}

}  // namespace e2e
