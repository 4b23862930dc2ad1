#pragma once
/// Runs a program with a pseudo-terminal for its standard input, output and
/// error, as the controlling terminal of a session of its own, and gives
/// back every byte it wrote there. The terminal passes bytes through as
/// written (no line feed becomes a carriage return and a line feed), so
/// that what a test finds there the program wrote itself.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

struct PtyRun {
  std::string out;
  int exitStatus = -1;  // -1 when the program did not exit normally
  int endSignal = 0;    // the signal that ended it, or 0
  bool timedOut = false;
};

struct PtySetup {
  /// "NAME=value" each: the whole environment.
  std::vector<std::string> env{};
  unsigned short columns = 80;
  unsigned short rows = 24;
  std::chrono::milliseconds limit = std::chrono::seconds(20);
  /// Runs on a thread of its own while the program runs, given its process
  /// id and the terminal's near end, to type into (a Control-C there is the
  /// terminal's SIGINT) or give a new size (TIOCSWINSZ; the program then
  /// gets SIGWINCH); the program is reaped only after this has returned.
  std::function<void(pid_t, int terminal)> whileRunning{};
};

/// Runs `program` with `args` in `cwd` on a fresh pseudo-terminal.
PtyRun runOnPty(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                const PtySetup& setup);

/// The lines of what a program wrote there, each from its last erasing
/// ("\x1b[J") on, since a drawing may begin there, and without the hidden
/// cursor's sequence at its start.
std::vector<std::string> screenLines(const std::string& out);

}  // namespace e2e
