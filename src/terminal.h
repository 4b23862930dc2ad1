#pragma once
/// The terminal that a progress display (progress.h) writes to: whether
/// the standard output is one that shows live lines, its width, word of a
/// new width, and the sink that writes to it.

#include <cstddef>
#include <string_view>

#include "progress.h"

/// The form for the file `fd`, by progressFormFor: a terminal (isatty), and
/// TERM and NO_COLOR from the environment.
ProgressForm progressFormOf(int fd);

/// The columns of the terminal at `fd` (TIOCGWINSZ), or 80 when it says none.
std::size_t terminalWidth(int fd);

/// From now on SIGWINCH notes that the terminal's size changed (and, as any
/// signal, ends a wait of ChildGroup early); `windowResized` tells whether it
/// came since the last call.
void watchWindowSize();
bool windowResized();

/// Writes to `fd`, every byte (a write cut short goes on; one that fails
/// is given up, as a prompt's is), with the stop signals held back, so that
/// a stop signal finds the display whole and the cleanup noted for it
/// (signals.h). `forgetTerminalCleanup` when it goes.
class FdSink : public ProgressSink {
 public:
  explicit FdSink(int fd) : fd(fd) {}
  ~FdSink() override;
  FdSink(const FdSink&) = delete;
  FdSink& operator=(const FdSink&) = delete;
  FdSink(FdSink&&) = delete;
  FdSink& operator=(FdSink&&) = delete;
  void write(std::string_view bytes, std::string_view cleanup) override;

 private:
  int fd;
};
