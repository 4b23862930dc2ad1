#include "signals.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace {

constexpr std::array<int, 4> kStopSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Set by the npm launcher for the program it starts, to its own process id.
constexpr const char* kLauncherVariable = "PROJEKTSTART_LAUNCHER_PID";

// The one place with state of its own: a signal handler can see nothing
// else. It reads only what is written here while the stop signals are held
// back, and calls only what is safe in a handler (unlink, kill, sigaction,
// raise, getppid, alarm).
std::array<char, PATH_MAX + 1> temporaryPath;
volatile std::sig_atomic_t temporaryNoted = 0;
std::array<char, PATH_MAX + 1> lockPath;
volatile std::sig_atomic_t lockNoted = 0;
std::array<char, PATH_MAX + 1> madeFolderPath;
volatile std::sig_atomic_t madeFolderNoted = 0;
// The running children, 0 in a free place.
std::array<volatile std::sig_atomic_t, kMaxRunningChildren> runningChildren{};
volatile std::sig_atomic_t passedOn = 0;            // the stop signal that came while children run
volatile std::sig_atomic_t passedOnByTerminal = 0;  // and whether the terminal sent it
volatile std::sig_atomic_t launcher = 0;            // the parent that started the program
volatile std::sig_atomic_t launcherGone = 0;
volatile std::sig_atomic_t checkAgain = 0;  // once a second, where there is no parent-death signal
// What puts the terminal back as the program found it, and where it goes.
std::array<char, kMaxTerminalCleanup> terminalCleanup;
volatile std::sig_atomic_t terminalCleanupLength = 0;
volatile std::sig_atomic_t terminalCleanupFd = -1;

sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kStopSignals) sigaddset(&set, signal);
  return set;
}

void restoreDefault(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

// The terminal sends SIGINT and SIGQUIT for their keys and SIGHUP when it
// hangs up, to the whole foreground process group or session; the system
// marks them as its own. A process's kill() never looks like that.
bool sentByTerminal(int signal, const siginfo_t* info) {
  if (signal == SIGTERM || info == nullptr) return false;
#if defined(SI_KERNEL)
  return info->si_code == SI_KERNEL;
#else
  return info->si_code != SI_USER && info->si_code != SI_QUEUE && info->si_pid == 0;
#endif
}

void onStopSignal(int signal, siginfo_t* info, void* /*context*/) {
  const int savedErrno = errno;
  if (temporaryNoted != 0) {
    ::unlink(temporaryPath.data());
    temporaryNoted = 0;
  }
  const bool byTerminal = sentByTerminal(signal, info);
  bool childRuns = false;
  for (const auto& child : runningChildren) childRuns = childRuns || child > 0;
  if (childRuns && passedOn == 0) {
    // The children end first; the program follows once they have.
    passedOn = signal;
    passedOnByTerminal = byTerminal ? 1 : 0;
    if (!byTerminal) {
      for (const auto& child : runningChildren) {
        if (child > 0) ::kill(static_cast<pid_t>(child), signal);
      }
    }
    errno = savedErrno;
    return;
  }
  if (childRuns && signal == passedOn && passedOnByTerminal != 0 && !byTerminal) {
    // The terminal's signal once more, passed on by a wrapper.
    errno = savedErrno;
    return;
  }
  // Delivered at the default action as soon as the handler returns.
  removeLockFile();
  removeMadeFolder();
  leaveTerminalClean();
  restoreDefault(signal);
  errno = savedErrno;
  ::raise(signal);
}

// SIGALRM stands for "look whether the launcher is there": a check once a
// second, or the system's parent-death signal. That one also comes when
// the thread that started the program ends while the launcher lives on (the
// program then has another of its threads for a parent, with the same
// process id), and again for every thread of a launcher that ends; only the
// first signal after the launcher is really gone counts.
void checkLauncher(int /*signal*/) {
  const int savedErrno = errno;
  if (::getppid() != static_cast<pid_t>(launcher)) {
    if (launcherGone == 0) {
      launcherGone = 1;
      // Arrives once this handler has returned, as from anyone else.
      ::raise(SIGTERM);
    }
  } else if (checkAgain != 0) {
    ::alarm(1);
  }
  errno = savedErrno;
}

void checkLauncherOn(pid_t parent, bool again) {
  launcher = static_cast<std::sig_atomic_t>(parent);
  checkAgain = again ? 1 : 0;
  struct sigaction check {};
  check.sa_handler = checkLauncher;
  check.sa_mask = stopSignals();
  check.sa_flags = SA_RESTART;
  ::sigaction(SIGALRM, &check, nullptr);
}

// The launcher's process id from its variable, which no child is to see;
// 0 when the program was not started by the launcher. The launcher is the
// program's parent: a value that names another process (left behind by a
// launcher that is gone, or inherited from a run further up) is no
// launcher's, and the program must not go with that process.
pid_t launcherFromEnvironment() {
  const char* value = std::getenv(kLauncherVariable);
  if (value == nullptr) return 0;
  char* end = nullptr;
  errno = 0;
  const long pid = std::strtol(value, &end, 10);
  const bool valid = errno == 0 && end != value && *end == '\0' && pid > 1 && static_cast<pid_t>(pid) == pid &&
                     static_cast<pid_t>(pid) == ::getppid();
  ::unsetenv(kLauncherVariable);
  return valid ? static_cast<pid_t>(pid) : 0;
}

}  // namespace

void installSignalHandling() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
  // The one setting of SIGCHLD that survives exec is "ignored".
  restoreDefault(SIGCHLD);

  struct sigaction handle {};
  handle.sa_sigaction = onStopSignal;
  handle.sa_mask = stopSignals();
  // Reads and waits go on after the handler has passed a signal on.
  handle.sa_flags = SA_SIGINFO | SA_RESTART;
  for (int signal : kStopSignals) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &handle, nullptr);
  }

  if (const pid_t parent = launcherFromEnvironment(); parent != 0) goWithLauncher(parent);
}

StopSignalsHeld::StopSignalsHeld() {
  const sigset_t held = stopSignals();
  ::sigprocmask(SIG_BLOCK, &held, &previous);
}

StopSignalsHeld::~StopSignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous, nullptr); }

void noteTemporaryFile(const char* path) {
  temporaryNoted = 0;
  std::size_t length = std::strlen(path);
  if (length >= temporaryPath.size()) return;
  std::memcpy(temporaryPath.data(), path, length + 1);
  // The path is whole before the handler may read it.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  temporaryNoted = 1;
}

void forgetTemporaryFile() { temporaryNoted = 0; }

void noteLockFile(const char* path) {
  lockNoted = 0;
  std::size_t length = std::strlen(path);
  if (length >= lockPath.size()) return;
  std::memcpy(lockPath.data(), path, length + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  lockNoted = 1;
}

void forgetLockFile() { lockNoted = 0; }

void removeLockFile() {
  if (lockNoted == 0) return;
  const int savedErrno = errno;
  ::unlink(lockPath.data());
  lockNoted = 0;
  errno = savedErrno;
}

void noteMadeFolder(const char* path) {
  madeFolderNoted = 0;
  std::size_t length = std::strlen(path);
  if (length >= madeFolderPath.size()) return;
  std::memcpy(madeFolderPath.data(), path, length + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  madeFolderNoted = 1;
}

void forgetMadeFolder() { madeFolderNoted = 0; }

void removeMadeFolder() {
  if (madeFolderNoted == 0) return;
  const int savedErrno = errno;
  // rmdir takes only an empty folder: whatever is in it by now stays.
  ::rmdir(madeFolderPath.data());
  madeFolderNoted = 0;
  errno = savedErrno;
}

bool noteChild(pid_t child) {
  bool others = false;
  for (const auto& running : runningChildren) others = others || running > 0;
  if (!others) {
    passedOn = 0;
    passedOnByTerminal = 0;
  }
  for (auto& place : runningChildren) {
    if (place == 0) {
      place = static_cast<std::sig_atomic_t>(child);
      return true;
    }
  }
  return false;
}

int forgetChild(pid_t child) {
  bool others = false;
  for (auto& place : runningChildren) {
    if (place == static_cast<std::sig_atomic_t>(child)) place = 0;
    others = others || place > 0;
  }
  const int signal = passedOn;
  if (!others) {
    passedOn = 0;
    passedOnByTerminal = 0;
  }
  return signal;
}

int stopSignalPassedOn() { return passedOn; }

void stopNotedChildren() {
  std::array<pid_t, kMaxRunningChildren> stopped{};
  {
    StopSignalsHeld held;
    for (std::size_t i = 0; i < runningChildren.size(); ++i) {
      stopped[i] = static_cast<pid_t>(runningChildren[i]);
      runningChildren[i] = 0;
      if (stopped[i] > 0) ::kill(stopped[i], SIGTERM);
    }
  }
  for (pid_t child : stopped) {
    if (child <= 0) continue;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

void noteTerminalCleanup(int fd, std::string_view bytes) {
  terminalCleanupLength = 0;
  const std::size_t length = std::min(bytes.size(), terminalCleanup.size());
  std::memcpy(terminalCleanup.data(), bytes.data(), length);
  terminalCleanupFd = fd;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  terminalCleanupLength = static_cast<std::sig_atomic_t>(length);
}

void forgetTerminalCleanup() { terminalCleanupLength = 0; }

void leaveTerminalClean() {
  const auto length = static_cast<std::size_t>(terminalCleanupLength);
  if (length == 0) return;
  terminalCleanupLength = 0;
  const int savedErrno = errno;
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(terminalCleanupFd, terminalCleanup.data() + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  errno = savedErrno;
}

void endBySignal(int signal) {
  removeLockFile();
  removeMadeFolder();
  leaveTerminalClean();
  restoreDefault(signal);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  // Not reached: the default action of every stop signal ends the process.
  std::_Exit(128 + signal);
}

sigset_t signalsForChildDefaults() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  sigaddset(&set, SIGXFSZ);
  return set;
}

void goWithLauncher(pid_t parent) {
#if defined(__linux__)
  checkLauncherOn(parent, false);
  if (::prctl(PR_SET_PDEATHSIG, SIGALRM) == 0) {
    // It may have gone before the signal was asked for.
    checkLauncher(SIGALRM);
    return;
  }
#endif
  goWithLauncherByChecking(parent);
}

void goWithLauncherByChecking(pid_t parent) {
  checkLauncherOn(parent, true);
  checkLauncher(SIGALRM);
}
