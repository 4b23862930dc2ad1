#pragma once
/// Runs programs side by side, each one's output captured instead of shown.
///
/// A child is started as execCommand starts one (exec.h: looked up in PATH,
/// no shell, the null device for its input, its own working directory if
/// given, some variables left out), but its standard output and standard
/// error go together into a pipe of the group's. One loop (wait) watches
/// every pipe, a timer and the children's ends: each line a child prints is
/// handed to the caller as it completes, and the last lines are kept with
/// its end (output_tail.h). Nothing is written anywhere.
///
/// Stop signals (signals.h) reach every running child, as they reach the one
/// child of execCommand: passed on to each when a process sent them, not
/// when the terminal did (its process group holds the children). The group
/// then starts no further child, and once the last running one has ended,
/// wait ends the program by that signal. A child that the caller stops
/// (stop) gets SIGTERM, as if the program had been sent it, and ends as any
/// child does. A group that goes while children run stops them the same way
/// and waits for their end: no child outlives it.
///
/// One group at a time: while it lives it takes SIGCHLD for itself, so that
/// a child's end wakes the loop at once.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "failure.h"
#include "output_tail.h"

/// How a child ended.
struct ChildEnd {
  int id = 0;       // as given to start
  Failure failure;  // as execCommand gives it: nothing on status 0
  /// It was stopped: by the group's caller (stop, stopAll), or by a stop
  /// signal that reached it (then the program ends once no child runs).
  bool stopped = false;
  OutputTail output;  // what it printed, its last lines
};

class ChildGroup {
 public:
  /// A line that the child `id` printed, as it completes.
  using LineSeen = std::function<void(int id, std::string_view line)>;

  explicit ChildGroup(LineSeen seen = {});
  ~ChildGroup();
  ChildGroup(const ChildGroup&) = delete;
  ChildGroup& operator=(const ChildGroup&) = delete;
  ChildGroup(ChildGroup&&) = delete;
  ChildGroup& operator=(ChildGroup&&) = delete;

  /// Starts `name` with `arg` as child `id` (the caller's number for it,
  /// such as its step's). The failure text when it could not be started
  /// (not found, not startable, kMaxRunningChildren running, or a stop
  /// signal passed on already); then there is no such child.
  Failure start(int id, std::string_view name, const std::vector<std::string>& arg, const std::string& directory = "",
                std::span<const std::string_view> withoutVariables = {});

  /// Sends the running child `id` SIGTERM; its end comes from wait as any.
  /// Nothing when no such child runs.
  void stop(int id);
  /// Stops every running child so.
  void stopAll();

  /// How many children run (started and not yet reported as ended).
  [[nodiscard]] std::size_t running() const { return children.size(); }

  /// Waits until a child has ended or `atMost` has passed (a negative time:
  /// no bound), meanwhile handing on each line that completes; the ends,
  /// in no particular order, none when the time passed first. Returns at
  /// once, with none, when no child runs. Ends the program by a stop signal
  /// that came while children ran, once the last of them has ended.
  std::vector<ChildEnd> wait(std::chrono::milliseconds atMost);

 private:
  struct Child {
    int id = 0;
    pid_t pid = 0;
    int pipe = -1;  // the read end; -1 once the output has ended
    bool stopped = false;
    OutputTail output;
  };
  void readFrom(Child& child);

  LineSeen lineSeen;
  std::vector<Child> children;
};
