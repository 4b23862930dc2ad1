#include "terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "signals.h"

namespace {

volatile std::sig_atomic_t resizedSinceAsked = 0;

void onWindowChange(int /*signal*/) { resizedSinceAsked = 1; }

}  // namespace

ProgressForm progressFormOf(int fd) {
  return progressFormFor(::isatty(fd) == 1, std::getenv("TERM"), std::getenv("NO_COLOR"));
}

std::size_t terminalWidth(int fd) {
#if defined(TIOCGWINSZ)
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
#else
  (void)fd;
#endif
  return 80;
}

void watchWindowSize() {
#if defined(SIGWINCH)
  struct sigaction action {};
  action.sa_handler = onWindowChange;
  sigemptyset(&action.sa_mask);
  // Other waits go on; poll, which a ChildGroup waits in, ends with EINTR
  // all the same (it is never restarted), and the display is redrawn.
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGWINCH, &action, nullptr);
#endif
}

bool windowResized() {
  const bool resized = resizedSinceAsked != 0;
  resizedSinceAsked = 0;
  return resized;
}

FdSink::~FdSink() {
  const StopSignalsHeld held;
  forgetTerminalCleanup();
}

void FdSink::write(std::string_view bytes, std::string_view cleanup) {
  const StopSignalsHeld held;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (cleanup.empty()) {
    forgetTerminalCleanup();
  } else {
    noteTerminalCleanup(fd, cleanup);
  }
}
