#pragma once
// Texts for the line comparison's and the merge's tests: random ones made
// of a few distinct lines, so that they share many, and random edits.

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace texts {

// The length of a longest common subsequence, the slow and obvious way.
inline std::size_t lcsLength(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  std::vector<std::vector<std::size_t>> table(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      table[i][j] = a[i - 1] == b[j - 1] ? table[i - 1][j - 1] + 1 : std::max(table[i - 1][j], table[i][j - 1]);
    }
  }
  return table[a.size()][b.size()];
}

// A text of `lines` lines, each one of a few short words, so that random
// texts share many lines.
inline std::string randomText(std::mt19937& random, std::size_t lines) {
  static const std::vector<std::string> kWords = {"a\n", "b\n", "c\n", "d\n", "{\n", "}\n", "\n"};
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) text += kWords[random() % kWords.size()];
  return text;
}

// A text of `lines` different lines, as most lines of a source file are.
inline std::string distinctLines(std::size_t lines) {
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

// `text` with a few lines replaced, removed or added at random.
inline std::string randomEdit(std::mt19937& random, const std::string& text) {
  std::vector<std::string> lines;
  for (std::string_view line : splitLines(text)) lines.emplace_back(line);
  const std::size_t edits = 1 + random() % 3;
  for (std::size_t e = 0; e < edits; ++e) {
    const std::size_t at = lines.empty() ? 0 : random() % lines.size();
    switch (random() % 3) {
      case 0:
        if (!lines.empty()) lines[at] = "edited " + std::to_string(random() % 100) + "\n";
        break;
      case 1:
        if (!lines.empty()) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
        break;
      default:
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), "added\n");
        break;
    }
  }
  std::string out;
  for (const std::string& line : lines) out += line;
  return out;
}

// ------------------------------------------------------------- the lines

}  // namespace texts
