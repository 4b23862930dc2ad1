#include "diff.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace {

bool endsWithLineEnd(std::string_view line) { return !line.empty() && line.back() == '\n'; }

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
