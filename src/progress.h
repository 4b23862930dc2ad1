#pragma once
/// The progress of a run with options: a line for each step as it starts
/// and ends, and, on a terminal, a live line under each running step.
///
/// Every step has the number and the total the caller gives it, and shows
/// as "[n/N] text". The display has two forms:
///  - live (a terminal that allows it): the running steps stand at the
///    bottom, each with a live line below it that shows the time the step
///    has taken and the last line its tool printed. The live lines are
///    redrawn when that changes, at most ten times a second, and at least
///    once a second while a step runs (its time moves); every line of them
///    is cut to the terminal's width, at character boundaries, counting
///    wide characters twice. A step that ends leaves its line, with its
///    time, above the running ones. The cursor is hidden while live lines
///    are shown.
///  - plain (piped, redirected, TERM=dumb or NO_COLOR): the same step lines
///    as they start and as they end, without carriage returns or escape
///    sequences.
/// The tools' own lines are either shown as they come, each after its
/// step's number in brackets (above the live lines), or folded: kept by the
/// caller (output_tail.h) and shown in full, indented under the step's
/// line, only when the step fails.
///
/// The display writes to a sink and reads no clock and no terminal itself:
/// the caller gives each event's time and the width, so that the bytes for
/// a sequence of events are always the same. With each write it gives the
/// bytes that would leave the terminal clean after it (the live lines
/// cleared, the cursor shown), for a stop signal to write (signals.h).

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "failure.h"
#include "output_tail.h"

enum class ProgressForm { kLive, kPlain };
/// What becomes of the tools' own lines: shown as they come (--verbose) or
/// folded (--quiet).
enum class ToolLines { kShown, kFolded };

/// Where the display writes: `bytes` now, and from then on `cleanup` is what
/// leaves the terminal clean (empty when it is clean already).
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void write(std::string_view bytes, std::string_view cleanup) = 0;
};

class Progress {
 public:
  using Clock = std::chrono::steady_clock;

  /// Live lines are redrawn no sooner than this after the last drawing.
  static constexpr std::chrono::milliseconds kRedrawGap{100};

  /// `width`, the terminal's columns, counts for the live form only.
  Progress(ProgressSink& sink, ProgressForm form, ToolLines tools, std::size_t width = 80);
  /// Closes the display (close).
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  Progress(Progress&&) = delete;
  Progress& operator=(Progress&&) = delete;

  /// Step `id` (the caller's name for it) starts as number `number` of
  /// `total`, described by `text` (one line, German).
  void started(int id, int number, int total, std::string_view text, Clock::time_point now);
  /// A line its tool printed, as it completes.
  void toolLine(int id, std::string_view line, Clock::time_point now);
  /// Step `id` has ended, failed when there is a `failure`; `output` is
  /// what its tool printed, shown under its line when it failed and the
  /// tools' lines are folded. A step without a tool passes an empty one.
  void finished(int id, const Failure& failure, const OutputTail& output, Clock::time_point now);
  /// Step `id` was stopped before its end (another step failed with
  /// --strict): its line says so, its tool's lines tell nothing.
  void stopped(int id, Clock::time_point now);
  /// A step that takes no time of its own (a folder, a file): its one line,
  /// with the failure where there is one.
  void instant(int number, int total, std::string_view text, const Failure& failure, Clock::time_point now);
  /// A message of the caller's (lines, each with its line feed), shown above
  /// the live lines.
  void message(std::string_view text);
  /// Writes what waits for the next drawing now (a message that must not
  /// wait, as before the program ends).
  void flush(Clock::time_point now);
  /// The time has come to `now`: the live lines are redrawn if they are due.
  void tick(Clock::time_point now);
  /// How long the caller may wait for other events before tick is due; -1
  /// when nothing is due (no live line is shown).
  [[nodiscard]] std::chrono::milliseconds untilTick(Clock::time_point now) const;
  /// The terminal has `width` columns now.
  void resized(std::size_t width, Clock::time_point now);
  /// Clears the live lines and shows the cursor; the steps still running
  /// are forgotten. Nothing on a second call.
  void close();

 private:
  struct Running {
    int id = 0;
    int number = 0;
    int total = 0;
    std::string text;
    Clock::time_point start;
    std::string last;             // the tool's last line, as the live line shows it
    long long shownSeconds = -1;  // the time the live line showed when it was drawn
  };
  [[nodiscard]] std::vector<Running>::iterator find(int id);
  void draw(Clock::time_point now);
  void permanent(std::string_view lines);

  ProgressSink& sink;
  ProgressForm form;
  ToolLines tools;
  std::size_t terminalColumns;
  std::vector<Running> steps;  // in the order of their numbers
  std::string pending;         // lines to be written above the live lines at the next drawing
  std::size_t drawnLines = 0;  // live lines on the screen, above the cursor
  bool cursorHidden = false;
  bool lineChanged = false;  // a tool line came since the last drawing
  Clock::time_point lastDrawing{};
};

/// The form for an output that is a terminal or not, with the values of
/// TERM and NO_COLOR (nullptr when unset): live only on a terminal whose
/// TERM is set and not "dumb", and without a non-empty NO_COLOR.
ProgressForm progressFormFor(bool terminal, const char* term, const char* noColor);

/// The columns `text` (UTF-8) takes on a terminal: wide and full-width
/// characters two, combining marks and format characters none, every
/// other one (a byte that is no UTF-8 included) one.
std::size_t columnsOf(std::string_view text);
/// The longest start of `text` that takes at most `columns` columns, cut at
/// a character boundary.
std::string_view cutToColumns(std::string_view text, std::size_t columns);
/// A tool's line as a display shows it: what its last carriage return left
/// on screen, without escape sequences, tabs as spaces, other control
/// characters left out.
std::string shownToolLine(std::string_view line);
/// A step's time as its finished line shows it ("0,4 s", "12,0 s",
/// "2 min 05 s"), or, `whole`, as a live line does ("12 s").
std::string formatStepTime(std::chrono::steady_clock::duration took, bool whole);
