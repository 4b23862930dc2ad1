#include "merge.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool endsWithLineEnd(std::string_view line) { return !line.empty() && line.back() == '\n'; }

bool endsWithCrLf(std::string_view line) { return line.size() >= 2 && line.substr(line.size() - 2) == "\r\n"; }

// A line without its line end.
std::string_view content(std::string_view line) {
  if (endsWithCrLf(line)) return line.substr(0, line.size() - 2);
  if (endsWithLineEnd(line)) return line.substr(0, line.size() - 1);
  return line;
}

// One input of the merge: its lines and what is said of the text as a
// whole rather than of a line.
struct Side {
  bool byteOrderMark = false;
  bool finalLineEnd = true;  // the empty text lacks none
  std::vector<std::string_view> lines;
  std::vector<std::string_view> keys;  // the lines as compared
};

Side side(std::string_view text) {
  Side s;
  if (text.starts_with(kByteOrderMark)) {
    s.byteOrderMark = true;
    text.remove_prefix(kByteOrderMark.size());
  }
  s.lines = splitLines(text);
  if (!s.lines.empty()) s.finalLineEnd = endsWithLineEnd(s.lines.back());
  for (std::string_view line : s.lines) s.keys.push_back(content(line));
  return s;
}

// For each line of `base`, the index of the line of `other` it is matched
// with, or -1.
std::vector<std::ptrdiff_t> matchMap(const Side& base, const Side& other) {
  std::vector<std::ptrdiff_t> map(base.lines.size(), -1);
  for (auto [i, j] : commonLines(base.keys, other.keys)) map[i] = static_cast<std::ptrdiff_t>(j);
  return map;
}

bool sameKeys(const Side& x, std::size_t xFrom, std::size_t xTo, const Side& y, std::size_t yFrom, std::size_t yTo) {
  return std::equal(
      x.keys.begin() + static_cast<std::ptrdiff_t>(xFrom), x.keys.begin() + static_cast<std::ptrdiff_t>(xTo),
      y.keys.begin() + static_cast<std::ptrdiff_t>(yFrom), y.keys.begin() + static_cast<std::ptrdiff_t>(yTo));
}

// Builds the merged text with the line ends of ours.
class Output {
 public:
  explicit Output(const Side& ours) {
    std::size_t crlf = 0;
    std::size_t lf = 0;
    for (std::string_view line : ours.lines) {
      if (endsWithCrLf(line)) {
        ++crlf;
      } else if (endsWithLineEnd(line)) {
        ++lf;
      }
    }
    lineEnd = crlf > lf ? "\r\n" : "\n";
  }

  void oursLine(std::string_view line) {
    text += line;
    if (!endsWithLineEnd(line)) text += lineEnd;
    endsInConflict = false;
  }

  void otherLine(std::string_view line) {
    text += content(line);
    text += endsWithCrLf(line) ? std::string_view("\r\n") : lineEnd;
    endsInConflict = false;
  }

  void marker(std::string_view mark, std::string_view label) {
    text += mark;
    if (!label.empty()) {
      text += ' ';
      text += label;
    }
    text += lineEnd;
    endsInConflict = true;
  }

  void dropFinalLineEnd() {
    if (endsInConflict) return;
    if (text.ends_with("\r\n")) {
      text.resize(text.size() - 2);
    } else if (text.ends_with('\n')) {
      text.pop_back();
    }
  }

  std::string text;

 private:
  std::string_view lineEnd;
  bool endsInConflict = false;
};

}  // namespace

MergeResult mergeThreeWay(std::string_view baseText, std::string_view oursText, std::string_view theirsText,
                          const MergeLabels& labels) {
  // A side that changed nothing gives the other as it is, its line ends and
  // all, even where those are mixed.
  if (oursText == baseText) return MergeResult{.text = std::string(theirsText)};
  if (theirsText == baseText || theirsText == oursText) return MergeResult{.text = std::string(oursText)};
  const Side base = side(baseText);
  const Side ours = side(oursText);
  const Side theirs = side(theirsText);
  const std::vector<std::ptrdiff_t> toOurs = matchMap(base, ours);
  const std::vector<std::ptrdiff_t> toTheirs = matchMap(base, theirs);

  MergeResult result;
  Output out(ours);

  // A region where not all three agree, from the current positions up to
  // (o, a, b): taken from the side that changed it, or marked.
  auto unstable = [&](std::size_t o0, std::size_t o1, std::size_t a0, std::size_t a1, std::size_t b0, std::size_t b1) {
    if (o0 == o1 && a0 == a1 && b0 == b1) return;
    const bool oursAsBase = sameKeys(ours, a0, a1, base, o0, o1);
    const bool theirsAsBase = sameKeys(theirs, b0, b1, base, o0, o1);
    const bool alike = sameKeys(ours, a0, a1, theirs, b0, b1);
    if (oursAsBase && !theirsAsBase) {
      for (std::size_t j = b0; j < b1; ++j) out.otherLine(theirs.lines[j]);
    } else if (theirsAsBase || alike) {
      for (std::size_t i = a0; i < a1; ++i) out.oursLine(ours.lines[i]);
    } else {
      ++result.conflicts;
      out.marker("<<<<<<<", labels.ours);
      for (std::size_t i = a0; i < a1; ++i) out.oursLine(ours.lines[i]);
      out.marker("|||||||", labels.base);
      for (std::size_t i = o0; i < o1; ++i) out.otherLine(base.lines[i]);
      out.marker("=======", {});
      for (std::size_t j = b0; j < b1; ++j) out.otherLine(theirs.lines[j]);
      out.marker(">>>>>>>", labels.theirs);
    }
  };

  std::size_t o = 0;
  std::size_t a = 0;
  std::size_t b = 0;
  for (;;) {
    // The lines from here on that all three share at the same offsets.
    std::size_t stable = 0;
    while (o + stable < base.lines.size() && toOurs[o + stable] == static_cast<std::ptrdiff_t>(a + stable) &&
           toTheirs[o + stable] == static_cast<std::ptrdiff_t>(b + stable)) {
      ++stable;
    }
    if (stable > 0) {
      for (std::size_t i = 0; i < stable; ++i) out.oursLine(ours.lines[a + i]);
      o += stable;
      a += stable;
      b += stable;
      continue;
    }
    // Up to the next base line that both sides kept.
    std::size_t next = o;
    while (next < base.lines.size() && (toOurs[next] < 0 || toTheirs[next] < 0)) ++next;
    if (next == base.lines.size()) {
      unstable(o, base.lines.size(), a, ours.lines.size(), b, theirs.lines.size());
      break;
    }
    const auto nextA = static_cast<std::size_t>(toOurs[next]);
    const auto nextB = static_cast<std::size_t>(toTheirs[next]);
    unstable(o, next, a, nextA, b, nextB);
    o = next;
    a = nextA;
    b = nextB;
  }

  // The text's own properties merge as a line would: the side that changed
  // one gives it.
  const bool finalLineEnd = ours.finalLineEnd == base.finalLineEnd ? theirs.finalLineEnd : ours.finalLineEnd;
  const bool byteOrderMark = ours.byteOrderMark == base.byteOrderMark ? theirs.byteOrderMark : ours.byteOrderMark;
  if (!finalLineEnd) out.dropFinalLineEnd();
  result.text = byteOrderMark ? std::string(kByteOrderMark) + out.text : std::move(out.text);
  return result;
}

namespace {

// Whether `line` (without its end) is the marker `mark`, alone or followed
// by a space and a label.
bool isMarker(std::string_view line, std::string_view mark) {
  return line.starts_with(mark) && (line.size() == mark.size() || line[mark.size()] == ' ');
}

}  // namespace

bool hasConflictMarkers(std::string_view text) {
  // A conflict in the first line of a text with a byte-order mark is marked
  // after the mark, which belongs to the text and not to its first line.
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  int expected = 0;  // 0: "<<<<<<<", 1: "=======", 2: ">>>>>>>"
  for (std::string_view line : splitLines(text)) {
    const std::string_view bare = content(line);
    if (isMarker(bare, "<<<<<<<")) {
      expected = 1;
    } else if (expected == 1 && bare == "=======") {
      expected = 2;
    } else if (expected == 2 && isMarker(bare, ">>>>>>>")) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> theirsMarkerLabels(std::string_view text) {
  std::vector<std::string> labels;
  for (std::string_view line : splitLines(text)) {
    const std::string_view bare = content(line);
    if (bare.starts_with(">>>>>>> ")) labels.emplace_back(bare.substr(8));
  }
  return labels;
}
