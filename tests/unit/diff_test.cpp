#include "diff.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "random_texts.h"

namespace {

using namespace texts;  // NOLINT(google-build-using-namespace): the test texts

TEST(DiffLines, SplitKeepsEachLineEndAndALastLineWithoutOne) {
  struct Case {
    std::string_view text;
    std::vector<std::string_view> lines;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"\n", {"\n"}},
      {"a", {"a"}},
      {"a\nb", {"a\n", "b"}},
      {"a\r\nb\r\n", {"a\r\n", "b\r\n"}},
      {"\n\n", {"\n", "\n"}},
      {"a\rb\n", {"a\rb\n"}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitLines(c.text), c.lines) << c.text;
}

TEST(DiffLines, CommonLinesAreALongestCommonSubsequenceInOrder) {
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    const std::string textA = randomText(random, random() % 40);
    const std::string textB = round % 2 == 0 ? randomEdit(random, textA) : randomText(random, random() % 40);
    const auto a = splitLines(textA);
    const auto b = splitLines(textB);
    const auto matches = commonLines(a, b);
    ASSERT_EQ(matches.size(), lcsLength(a, b)) << textA << "---\n" << textB;
    for (std::size_t k = 0; k < matches.size(); ++k) {
      EXPECT_EQ(a[matches[k].first], b[matches[k].second]);
      if (k > 0) {
        EXPECT_LT(matches[k - 1].first, matches[k].first);
        EXPECT_LT(matches[k - 1].second, matches[k].second);
      }
    }
  }
}

TEST(DiffLines, TextsBeyondTheEditDistanceShareOnlyTheirCommonStartAndEnd) {
  std::string a = "start\n";
  std::string b = "start\n";
  for (std::size_t i = 0; i < kMaxEditDistance; ++i) {
    a.append("a").append(std::to_string(i)).append("\n");
    b.append("b").append(std::to_string(i)).append("\n");
  }
  a += "shared\nend\n";
  b += "shared\nend\n";
  const auto matches = commonLines(splitLines(a), splitLines(b));
  const std::size_t last = kMaxEditDistance + 2;
  const std::vector<std::pair<std::size_t, std::size_t>> expected = {{0, 0}, {last - 1, last - 1}, {last, last}};
  EXPECT_EQ(matches, expected);
}

// ------------------------------------------------------------- the merge

TEST(UnifiedDiff, ShowsEachChangeWithItsContext) {
  struct Case {
    std::string_view name;
    std::string_view before;
    std::string_view after;
    std::string_view diff;
  };
  const std::vector<Case> cases = {
      {"equal texts", "a\nb\n", "a\nb\n", ""},
      {"one changed line amid others", "1\n2\n3\n4\n5\n6\n7\n8\n9\n", "1\n2\n3\n4\nfive\n6\n7\n8\n9\n",
       "--- a/f\n+++ b/f\n@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+five\n 6\n 7\n 8\n"},
      {"a new file", "", "x\ny\n", "--- a/f\n+++ b/f\n@@ -0,0 +1,2 @@\n+x\n+y\n"},
      {"a removed file", "x\ny\n", "", "--- a/f\n+++ b/f\n@@ -1,2 +0,0 @@\n-x\n-y\n"},
      {"one line each", "x\n", "y\n", "--- a/f\n+++ b/f\n@@ -1 +1 @@\n-x\n+y\n"},
      {"a last line without a line end", "a\nb", "a\nB",
       "--- a/f\n+++ b/f\n@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+B\n\\ No newline at end of file\n"},
      {"a final line end added", "a\nb", "a\nb\n",
       "--- a/f\n+++ b/f\n@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+b\n"},
      {"a line added at the end", "1\n2\n3\n4\n5\n", "1\n2\n3\n4\n5\n6\n",
       "--- a/f\n+++ b/f\n@@ -3,3 +3,4 @@\n 3\n 4\n 5\n+6\n"},
      {"changes close together share a hunk", "1\n2\n3\n4\n5\n6\n7\n8\n", "ONE\n2\n3\n4\n5\n6\n7\nEIGHT\n",
       "--- a/f\n+++ b/f\n@@ -1,8 +1,8 @@\n-1\n+ONE\n 2\n 3\n 4\n 5\n 6\n 7\n-8\n+EIGHT\n"},
      {"changes far apart get a hunk each", "1\n2\n3\n4\n5\n6\n7\n8\n9\n", "ONE\n2\n3\n4\n5\n6\n7\n8\nNINE\n",
       "--- a/f\n+++ b/f\n@@ -1,4 +1,4 @@\n-1\n+ONE\n 2\n 3\n 4\n@@ -6,4 +6,4 @@\n 6\n 7\n 8\n-9\n+NINE\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(unifiedDiff(c.before, c.after, "a/f", "b/f"), c.diff) << c.name;
}

TEST(UnifiedDiff, AppliedToTheOldLinesGivesTheNewOnes) {
  // Reads each hunk back: the context and removed lines must be the old
  // text's at the stated place, the context and added lines the new one's.
  std::mt19937 random(19);
  for (int round = 0; round < 200; ++round) {
    const std::string before = randomText(random, random() % 30);
    const std::string after = randomEdit(random, before);
    const std::string diff = unifiedDiff(before, after, "a", "b", 1 + round % 3);
    const auto oldLines = splitLines(before);
    const auto newLines = splitLines(after);
    std::vector<std::string_view> rebuilt;
    std::size_t copied = 0;
    for (std::string_view line : splitLines(diff)) {
      if (line.starts_with("---") || line.starts_with("+++")) continue;
      if (line.starts_with("@@")) {
        std::size_t oldStart = std::stoul(std::string(line.substr(4)));
        if (line.substr(4).find(',') != std::string_view::npos &&
            line.substr(4, line.find(' ', 4) - 4).ends_with(",0")) {
          ++oldStart;
        }
        for (; copied + 1 < oldStart; ++copied) rebuilt.push_back(oldLines[copied]);
        continue;
      }
      if (line.starts_with(' ')) {
        ASSERT_LT(copied, oldLines.size());
        EXPECT_EQ(line.substr(1), oldLines[copied]);
        rebuilt.push_back(oldLines[copied++]);
      } else if (line.starts_with('-')) {
        ASSERT_LT(copied, oldLines.size());
        EXPECT_EQ(line.substr(1), oldLines[copied++]);
      } else if (line.starts_with('+')) {
        rebuilt.push_back(line.substr(1));
      }
    }
    for (; copied < oldLines.size(); ++copied) rebuilt.push_back(oldLines[copied]);
    EXPECT_EQ(rebuilt, newLines) << before << "---\n" << after << "---\n" << diff;
  }
}

}  // namespace
