#include "pty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "support.h"

namespace e2e {

PtyRun runOnPty(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                const PtySetup& setup) {
  PtyRun result;
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) {
    result.timedOut = true;
    return result;
  }
  const std::string far = ::ptsname(terminal);
  winsize size{};
  size.ws_col = setup.columns;
  size.ws_row = setup.rows;
  ::ioctl(terminal, TIOCSWINSZ, &size);
  ::fcntl(terminal, F_SETFD, FD_CLOEXEC);

  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> entries = setup.env;
  std::vector<char*> envp;
  envp.reserve(entries.size() + 1);
  for (auto& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);

  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    const int end = ::open(far.c_str(), O_RDWR);
    if (end < 0) ::_exit(120);
    ::ioctl(end, TIOCSCTTY, 0);
    termios settings{};
    ::tcgetattr(end, &settings);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(end, TCSANOW, &settings);
    for (int fd = 0; fd < 3; ++fd) ::dup2(end, fd);
    if (end > 2) ::close(end);
    if (::chdir(cwd.c_str()) != 0) ::_exit(121);
    // As started from a terminal, whatever started the tests ignored.
    support::stopSignalsAtTheirDefault();
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }

  std::thread watcher;
  if (setup.whileRunning) {
    watcher = std::thread([&] { setup.whileRunning(child, terminal); });
  }
  // Read until every holder of the far end has closed it (EIO on Linux, an
  // end of file elsewhere) or the time is up.
  const auto giveUp = std::chrono::steady_clock::now() + setup.limit;
  std::array<char, 65536> buffer{};
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      ::kill(child, SIGKILL);
      break;
    }
    pollfd watched{.fd = terminal, .events = POLLIN, .revents = 0};
    const int ready = ::poll(&watched, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
    if (ready == 0) {
      // The program has ended, and something it left holds the far end.
      siginfo_t info{};
      if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child) {
        break;
      }
      continue;
    }
    if (ready < 0) continue;
    const ssize_t n = ::read(terminal, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.out.append(buffer.data(), static_cast<std::size_t>(n));
  }
  if (watcher.joinable()) watcher.join();
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ::close(terminal);
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.endSignal = WTERMSIG(status);
  return result;
}

std::vector<std::string> screenLines(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin < out.size()) {
    std::size_t end = out.find('\n', begin);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(begin, end - begin);
    if (const auto erased = line.rfind("\x1b[J"); erased != std::string::npos) line = line.substr(erased + 3);
    if (line.starts_with("\x1b[?25l")) line = line.substr(6);
    lines.push_back(line);
    begin = end + 1;
  }
  return lines;
}

}  // namespace e2e
