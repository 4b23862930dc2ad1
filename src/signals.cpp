#include "signals.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};

// The one place with state of its own: a signal handler can see nothing
// else. It reads only what is written here while the stop signals are held
// back, and calls only what is safe in a handler (unlink, kill, sigaction,
// raise).
std::array<char, PATH_MAX + 1> temporaryPath;
volatile std::sig_atomic_t temporaryNoted = 0;
volatile std::sig_atomic_t runningChild = 0;
volatile std::sig_atomic_t passedOn = 0;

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

void onStopSignal(int signal) {
  const int savedErrno = errno;
  if (temporaryNoted != 0) {
    ::unlink(temporaryPath.data());
    temporaryNoted = 0;
  }
  const auto child = static_cast<pid_t>(runningChild);
  if (child > 0 && passedOn == 0 && signal != SIGINT) {
    // The child ends first; the program follows once it has.
    passedOn = signal;
    ::kill(child, signal);
    errno = savedErrno;
    return;
  }
  // Delivered at the default action as soon as the handler returns.
  restoreDefault(signal);
  errno = savedErrno;
  ::raise(signal);
}

}  // namespace

void installSignalHandling() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
  ::sigaction(SIGXFSZ, &ignore, nullptr);

  struct sigaction handle {};
  handle.sa_handler = onStopSignal;
  handle.sa_mask = stopSignals();
  // Reads and waits go on after the handler has passed a signal on.
  handle.sa_flags = SA_RESTART;
  for (int signal : kStopSignals) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &handle, nullptr);
  }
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

void noteChild(pid_t child) {
  passedOn = 0;
  runningChild = static_cast<std::sig_atomic_t>(child);
}

int forgetChild() {
  runningChild = 0;
  int signal = passedOn;
  passedOn = 0;
  return signal;
}

void endBySignal(int signal) {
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
