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

// Myers' greedy shortest edit script between the id sequences a and b; the
// matched pairs, ascending, or nothing when they differ in more than `limit`
// lines. The trace keeps, for every edit distance d, the furthest x reached
// on each diagonal k in -d..d.
bool myersMatches(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, std::size_t limit,
                  std::vector<std::pair<std::size_t, std::size_t>>& matches) {
  const auto n = static_cast<std::ptrdiff_t>(a.size());
  const auto m = static_cast<std::ptrdiff_t>(b.size());
  const std::ptrdiff_t maxD = std::min<std::ptrdiff_t>(n + m, static_cast<std::ptrdiff_t>(limit));
  const std::ptrdiff_t offset = maxD + 1;
  std::vector<std::ptrdiff_t> v(static_cast<std::size_t>(2 * offset + 1), 0);
  std::vector<std::vector<std::ptrdiff_t>> trace;
  auto at = [&](std::ptrdiff_t k) -> std::ptrdiff_t& { return v[static_cast<std::size_t>(k + offset)]; };

  std::ptrdiff_t found = -1;
  for (std::ptrdiff_t d = 0; d <= maxD && found < 0; ++d) {
    for (std::ptrdiff_t k = -d; k <= d; k += 2) {
      std::ptrdiff_t x = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? at(k + 1) : at(k - 1) + 1;
      std::ptrdiff_t y = x - k;
      while (x < n && y < m && a[static_cast<std::size_t>(x)] == b[static_cast<std::size_t>(y)]) {
        ++x;
        ++y;
      }
      at(k) = x;
      if (x >= n && y >= m) found = d;
    }
    trace.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
  }
  if (found < 0) return false;

  // Back from the end: each step of distance d came from diagonal k-1 or
  // k+1 of step d-1, followed by a run of matching lines.
  std::ptrdiff_t x = n;
  std::ptrdiff_t y = m;
  std::vector<std::pair<std::size_t, std::size_t>> reversed;
  for (std::ptrdiff_t d = found; d > 0; --d) {
    const std::vector<std::ptrdiff_t>& previous = trace[static_cast<std::size_t>(d - 1)];
    auto prev = [&](std::ptrdiff_t k) { return previous[static_cast<std::size_t>(k + d - 1)]; };
    const std::ptrdiff_t k = x - y;
    const bool down = k == -d || (k != d && prev(k - 1) < prev(k + 1));
    const std::ptrdiff_t prevK = down ? k + 1 : k - 1;
    const std::ptrdiff_t prevX = prev(prevK);
    const std::ptrdiff_t prevY = prevX - prevK;
    const std::ptrdiff_t startX = down ? prevX : prevX + 1;
    while (x > startX) {
      --x;
      --y;
      reversed.emplace_back(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
    }
    x = prevX;
    y = prevY;
  }
  while (x > 0 && y > 0) {
    --x;
    --y;
    reversed.emplace_back(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
  }
  matches.insert(matches.end(), reversed.rbegin(), reversed.rend());
  return true;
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

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end + 1 - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::pair<std::size_t, std::size_t>> commonLines(const std::vector<std::string_view>& a,
                                                             const std::vector<std::string_view>& b) {
  std::vector<std::pair<std::size_t, std::size_t>> matches;
  std::size_t prefix = 0;
  while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) {
    matches.emplace_back(prefix, prefix);
    ++prefix;
  }
  // The common end, within what the common start left of each.
  const std::size_t restA = a.size() - prefix;
  const std::size_t restB = b.size() - prefix;
  std::size_t suffix = 0;
  while (suffix < std::min(restA, restB) && a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) ++suffix;

  // The middles as small integers, one per distinct line.
  std::unordered_map<std::string_view, std::uint32_t> ids;
  auto idsOf = [&](const std::vector<std::string_view>& lines) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = prefix; i < lines.size() - suffix; ++i) {
      out.push_back(ids.emplace(lines[i], static_cast<std::uint32_t>(ids.size())).first->second);
    }
    return out;
  };
  const std::vector<std::uint32_t> middleA = idsOf(a);
  const std::vector<std::uint32_t> middleB = idsOf(b);
  std::vector<std::pair<std::size_t, std::size_t>> middle;
  if (myersMatches(middleA, middleB, kMaxEditDistance, middle)) {
    for (auto [i, j] : middle) matches.emplace_back(prefix + i, prefix + j);
  }

  for (std::size_t i = suffix; i > 0; --i) matches.emplace_back(a.size() - i, b.size() - i);
  return matches;
}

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

namespace {

enum class Op { Same, Removed, Added };

struct DiffLine {
  Op op;
  std::string_view line;
};

void appendRange(std::string& out, char sign, std::size_t start, std::size_t count) {
  out += sign;
  // An empty range names the line before it, as diff does.
  out += std::to_string(count == 0 ? start : start + 1);
  if (count != 1) {
    out += ',';
    out += std::to_string(count);
  }
}

}  // namespace

std::string unifiedDiff(std::string_view before, std::string_view after, std::string_view fromName,
                        std::string_view toName, std::size_t context) {
  const std::vector<std::string_view> a = splitLines(before);
  const std::vector<std::string_view> b = splitLines(after);
  std::vector<DiffLine> script;
  std::size_t i = 0;
  std::size_t j = 0;
  auto changesUpTo = [&](std::size_t toA, std::size_t toB) {
    for (; i < toA; ++i) script.push_back({Op::Removed, a[i]});
    for (; j < toB; ++j) script.push_back({Op::Added, b[j]});
  };
  for (auto [mi, mj] : commonLines(a, b)) {
    changesUpTo(mi, mj);
    script.push_back({Op::Same, a[i]});
    ++i;
    ++j;
  }
  changesUpTo(a.size(), b.size());

  std::string out;
  std::size_t k = 0;
  std::size_t lineA = 0;  // lines of `before` and `after` before script[k]
  std::size_t lineB = 0;
  while (k < script.size()) {
    // The next change, and the hunk around it: up to `context` unchanged
    // lines on either side, and on through gaps no wider than twice that.
    std::size_t change = k;
    while (change < script.size() && script[change].op == Op::Same) ++change;
    if (change == script.size()) break;
    const std::size_t lead = std::min(context, change - k);
    std::size_t startA = lineA;
    std::size_t startB = lineB;
    for (std::size_t s = k; s < change - lead; ++s) {
      ++startA;
      ++startB;
    }
    std::size_t end = change;
    for (;;) {
      while (end < script.size() && script[end].op != Op::Same) ++end;
      std::size_t gap = end;
      while (gap < script.size() && script[gap].op == Op::Same) ++gap;
      if (gap < script.size() && gap - end <= 2 * context) {
        end = gap;
        continue;
      }
      end = std::min(end + context, gap);
      break;
    }
    std::size_t countA = 0;
    std::size_t countB = 0;
    for (std::size_t s = change - lead; s < end; ++s) {
      if (script[s].op != Op::Added) ++countA;
      if (script[s].op != Op::Removed) ++countB;
    }
    if (out.empty()) {
      out += "--- ";
      out += fromName;
      out += "\n+++ ";
      out += toName;
      out += '\n';
    }
    out += "@@ ";
    appendRange(out, '-', startA, countA);
    out += ' ';
    appendRange(out, '+', startB, countB);
    out += " @@\n";
    for (std::size_t s = change - lead; s < end; ++s) {
      out += script[s].op == Op::Same ? ' ' : script[s].op == Op::Removed ? '-' : '+';
      out += script[s].line;
      if (!endsWithLineEnd(script[s].line)) out += "\n\\ No newline at end of file\n";
    }
    lineA = startA + countA;
    lineB = startB + countB;
    k = end;
  }
  return out;
}
