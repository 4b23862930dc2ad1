#include "progress.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "console.h"

namespace {

// Erases from the cursor to the end of the screen; hides and shows the
// cursor.
constexpr std::string_view kEraseBelow = "\x1b[J";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";

std::string cursorUp(std::size_t lines) {
  std::string text = "\x1b[";
  text += std::to_string(lines);
  text += 'A';
  return text;
}

// The blocks whose characters a terminal shows two columns wide: East Asian
// wide and full-width characters and the emoji, by their ranges. ICU's own
// property lookup would link its data library (some 30 MB) into the static
// program, for a line that is cut to fit.
constexpr std::array<std::pair<UChar32, UChar32>, 26> kWideRanges = {{
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A}, {0x23E9, 0x23EC}, {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x26AA, 0x26AB},   {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x2B1B, 0x2B1C},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0xA4CF}, {0xA960, 0xA97F}, {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
    {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0x16FE0, 0x1B2FF}, {0x1F300, 0x1F64F},
    {0x1F680, 0x1FAFF}, {0x20000, 0x3FFFD},
}};

int columnsOfCharacter(UChar32 c) {
  if (c < 0) return 1;  // not UTF-8: the terminal shows a replacement
  const auto category = static_cast<UCharCategory>(u_charType(c));
  if (category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_FORMAT_CHAR) return 0;
  for (const auto& [first, last] : kWideRanges) {
    if (c < first) break;
    if (c <= last) return 2;
  }
  return 1;
}

std::string stepLine(int number, int total, std::string_view text) {
  std::string line = "[";
  line += std::to_string(number);
  line += '/';
  line += std::to_string(total);
  line += "] ";
  line += text;
  return line;
}

}  // namespace

std::size_t columnsOf(std::string_view text) {
  std::size_t columns = 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  for (std::int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    columns += static_cast<std::size_t>(columnsOfCharacter(c));
  }
  return columns;
}

std::string_view cutToColumns(std::string_view text, std::size_t columns) {
  std::size_t used = 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  for (std::int32_t i = 0; i < length;) {
    const std::int32_t begin = i;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    used += static_cast<std::size_t>(columnsOfCharacter(c));
    if (used > columns) return text.substr(0, static_cast<std::size_t>(begin));
  }
  return text;
}

std::string shownToolLine(std::string_view line) {
  // What the last carriage return left: the text after it, over the longer
  // text before it (a progress counter rewrites its own start).
  std::string shown;
  std::size_t column = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c == '\r') {
      column = 0;
      continue;
    }
    if (c == 0x1b) {
      // CSI: parameters and intermediates up to a final byte; OSC and the
      // other strings: up to BEL or ESC backslash; else one more byte.
      if (i + 1 < line.size() && line[i + 1] == '[') {
        i += 2;
        while (i < line.size() && (static_cast<unsigned char>(line[i]) < 0x40 || line[i] > 0x7e)) ++i;
      } else if (i + 1 < line.size() && (line[i + 1] == ']' || line[i + 1] == 'P' || line[i + 1] == '_')) {
        i += 2;
        while (i < line.size() && line[i] != '\a' && !(line[i] == 0x1b && i + 1 < line.size() && line[i + 1] == '\\'))
          ++i;
        if (i < line.size() && line[i] == 0x1b) ++i;
      } else {
        ++i;
      }
      continue;
    }
    std::string_view piece;
    if (c == '\t') {
      piece = " ";
    } else if (c < 0x20 || c == 0x7f) {
      continue;
    } else {
      piece = line.substr(i, 1);
    }
    // Overwrite byte by byte: a rewritten start is mostly the same kind of
    // text (digits, a bar), and a torn character is no worse than the tool's.
    if (column < shown.size()) {
      shown[column] = piece[0];
    } else {
      shown += piece;
    }
    ++column;
  }
  // C1 controls encoded in UTF-8 (U+0080..U+009F) say nothing either.
  std::string clean;
  clean.reserve(shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (static_cast<unsigned char>(shown[i]) == 0xc2 && i + 1 < shown.size() &&
        static_cast<unsigned char>(shown[i + 1]) >= 0x80 && static_cast<unsigned char>(shown[i + 1]) <= 0x9f) {
      ++i;
      continue;
    }
    clean += shown[i];
  }
  return clean;
}

std::string formatStepTime(std::chrono::steady_clock::duration took, bool whole) {
  const auto tenths = std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(took).count() / 100);
  const long long seconds = tenths / 10;
  if (seconds >= 60) {
    std::string text = std::to_string(seconds / 60) + " min ";
    if (seconds % 60 < 10) text += '0';
    text += std::to_string(seconds % 60);
    text += " s";
    return text;
  }
  std::string text = std::to_string(seconds);
  if (!whole) {
    text += ',';
    text += std::to_string(tenths % 10);
  }
  text += " s";
  return text;
}

ProgressForm progressFormFor(bool terminal, const char* term, const char* noColor) {
  const bool dumb = term == nullptr || *term == '\0' || std::string_view(term) == "dumb";
  const bool colourless = noColor != nullptr && *noColor != '\0';
  return terminal && !dumb && !colourless ? ProgressForm::kLive : ProgressForm::kPlain;
}

Progress::Progress(ProgressSink& sink, ProgressForm form, ToolLines tools, std::size_t width)
    : sink(sink), form(form), tools(tools), terminalColumns(width) {}

Progress::~Progress() { close(); }

std::vector<Progress::Running>::iterator Progress::find(int id) {
  return std::find_if(steps.begin(), steps.end(), [id](const Running& step) { return step.id == id; });
}

void Progress::started(int id, int number, int total, std::string_view text, Clock::time_point now) {
  Running step{.id = id,
               .number = number,
               .total = total,
               .text = std::string(text),
               .start = now,
               .last = {},
               .shownSeconds = -1};
  const auto place =
      std::find_if(steps.begin(), steps.end(), [number](const Running& other) { return other.number > number; });
  steps.insert(place, std::move(step));
  if (form == ProgressForm::kPlain) {
    permanent(stepLine(number, total, text) + "\n");
    return;
  }
  draw(now);
}

void Progress::toolLine(int id, std::string_view line, Clock::time_point now) {
  const auto step = find(id);
  if (step == steps.end()) return;
  if (tools == ToolLines::kShown) {
    std::string shown = "[";
    shown += std::to_string(step->number);
    shown += "] ";
    shown += line;
    shown += '\n';
    permanent(shown);
  }
  if (form == ProgressForm::kLive) {
    std::string last = shownToolLine(line);
    // An empty line leaves the last one that said something.
    if (!last.empty() && last != step->last) {
      step->last = std::move(last);
      lineChanged = true;
    }
    // Shown lines wait for the next drawing, but not without bound.
    if (pending.size() > 65536) draw(now);
  }
}

void Progress::finished(int id, const Failure& failure, const OutputTail& output, Clock::time_point now) {
  const auto step = find(id);
  if (step == steps.end()) return;
  std::string lines = stepLine(step->number, step->total, step->text);
  if (failure) {
    lines += ": fehlgeschlagen nach ";
    lines += formatStepTime(now - step->start, false);
    lines += ": ";
    lines += escapeControls(*failure);
  } else {
    lines += " (";
    lines += formatStepTime(now - step->start, false);
    lines += ')';
  }
  lines += '\n';
  if (failure && tools == ToolLines::kFolded) {
    if (output.leftOut() > 0) {
      lines += "    … ";
      lines += std::to_string(output.leftOut());
      lines += output.leftOut() == 1 ? " Zeile davor ausgelassen\n" : " Zeilen davor ausgelassen\n";
    }
    for (const std::string& line : output.lines()) {
      lines += "    ";
      lines += shownToolLine(line);
      lines += '\n';
    }
  }
  steps.erase(step);
  permanent(lines);
  if (form == ProgressForm::kLive) draw(now);
}

void Progress::stopped(int id, Clock::time_point now) {
  const auto step = find(id);
  if (step == steps.end()) return;
  std::string line = stepLine(step->number, step->total, step->text);
  line += ": angehalten nach ";
  line += formatStepTime(now - step->start, false);
  line += '\n';
  steps.erase(step);
  permanent(line);
  if (form == ProgressForm::kLive) draw(now);
}

void Progress::instant(int number, int total, std::string_view text, const Failure& failure, Clock::time_point now) {
  std::string line = stepLine(number, total, text);
  if (failure) {
    line += ": fehlgeschlagen: ";
    line += escapeControls(*failure);
  }
  line += '\n';
  permanent(line);
  if (form == ProgressForm::kLive && (steps.empty() || untilTick(now).count() == 0)) draw(now);
}

void Progress::message(std::string_view text) { permanent(text); }

void Progress::flush(Clock::time_point now) {
  if (form == ProgressForm::kLive && !pending.empty()) draw(now);
}

void Progress::permanent(std::string_view lines) {
  if (form == ProgressForm::kPlain) {
    sink.write(lines, "");
    return;
  }
  pending.append(lines);
}

void Progress::tick(Clock::time_point now) {
  if (form != ProgressForm::kLive) return;
  if (steps.empty() && pending.empty()) return;
  if (untilTick(now).count() == 0) draw(now);
}

std::chrono::milliseconds Progress::untilTick(Clock::time_point now) const {
  using std::chrono::milliseconds;
  if (form != ProgressForm::kLive) return milliseconds(-1);
  if (steps.empty()) return pending.empty() ? milliseconds(-1) : milliseconds(0);
  // Due: when a live line's text changed, or a step's whole seconds did.
  Clock::time_point due = Clock::time_point::max();
  if (lineChanged || !pending.empty()) due = lastDrawing;
  for (const Running& step : steps) {
    due = std::min(due, step.start + std::chrono::seconds(step.shownSeconds + 1));
  }
  due = std::max(due, lastDrawing + kRedrawGap);
  if (due <= now) return milliseconds(0);
  // Rounded up, so that a wait of that long finds it due.
  return std::chrono::ceil<milliseconds>(due - now);
}

void Progress::resized(std::size_t width, Clock::time_point now) {
  terminalColumns = width;
  if (form == ProgressForm::kLive && !steps.empty()) draw(now);
}

void Progress::draw(Clock::time_point now) {
  // From the top of the live lines on, the screen is cleared first: what
  // comes after it, a long line that wraps included, lands where nothing
  // is left of them.
  std::string out;
  if (drawnLines > 0) out += cursorUp(drawnLines);
  out += '\r';
  out += kEraseBelow;
  out += pending;
  pending.clear();
  // A line as wide as the terminal would leave the cursor waiting at its
  // end, where the next line feed behaves differently among terminals.
  const std::size_t columns = terminalColumns > 1 ? terminalColumns - 1 : 1;
  if (!steps.empty() && !cursorHidden) {
    out += kHideCursor;
    cursorHidden = true;
  }
  for (Running& step : steps) {
    const std::string line = stepLine(step.number, step.total, step.text);
    out += cutToColumns(line, columns);
    out += '\n';
    step.shownSeconds = std::chrono::duration_cast<std::chrono::seconds>(now - step.start).count();
    // The live line stands under the step's text, past its number.
    std::string live(columnsOf(stepLine(step.number, step.total, "")), ' ');
    live += formatStepTime(now - step.start, true);
    if (!step.last.empty()) {
      live += "  ";
      live += step.last;
    }
    out += cutToColumns(live, columns);
    out += '\n';
  }
  if (steps.empty() && cursorHidden) {
    out += kShowCursor;
    cursorHidden = false;
  }
  drawnLines = 2 * steps.size();
  lineChanged = false;
  lastDrawing = now;
  std::string cleanup;
  if (drawnLines > 0) {
    cleanup += cursorUp(drawnLines);
    cleanup += '\r';
    cleanup += kEraseBelow;
  }
  if (cursorHidden) cleanup += kShowCursor;
  sink.write(out, cleanup);
}

void Progress::close() {
  if (form != ProgressForm::kLive) return;
  if (drawnLines == 0 && pending.empty() && !cursorHidden) return;
  steps.clear();
  std::string out;
  if (drawnLines > 0) out += cursorUp(drawnLines);
  out += '\r';
  out += kEraseBelow;
  out += pending;
  pending.clear();
  if (cursorHidden) out += kShowCursor;
  cursorHidden = false;
  drawnLines = 0;
  sink.write(out, "");
}
