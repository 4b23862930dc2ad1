/*
 * Checks line splitting, line matching, the three-way merge, the search for conflict markers and
 * the unified diff. Tables pin exact outputs, while random rounds check properties that hold for
 * any input, such as a merge with one unchanged side giving the other side byte for byte. The
 * random texts come from generators with fixed seeds, so a failing round comes back on the next
 * run. Line lists are views into the strings they were split from, so those strings have to
 * outlive them.
 */
#include "merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

const MergeLabels kLabels{.ours = "ours", .base = "base", .theirs = "theirs"};

// The length of a longest common subsequence, the slow and obvious way.
std::size_t lcsLength(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  // table[i][j] is the length for the first i lines of a and the first j lines of b. Row 0 and
  // column 0 stand for an empty side and stay 0, which lets the loops start at 1 without a special
  // case.
  std::vector<std::vector<std::size_t>> table(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Equal lines extend the result for both shorter prefixes by one; otherwise the better
      // result of leaving out one of the two lines counts. For a, b against b, the last lines
      // match and the length is 1.
      table[i][j] = a[i - 1] == b[j - 1] ? table[i - 1][j - 1] + 1 : std::max(table[i - 1][j], table[i][j - 1]);
    }
  }
  return table[a.size()][b.size()];
}

// A text of `lines` lines, each one of a few short words, so that random
// texts share many lines.
std::string randomText(std::mt19937& random, std::size_t lines) {
  static const std::vector<std::string> kWords = {"a\n", "b\n", "c\n", "d\n", "{\n", "}\n", "\n"};
  std::string text;
  // The remainder is taken straight from the generator because the results of the standard
  // distributions may differ between libraries, while the mt19937 sequence for a seed does not.
  for (std::size_t i = 0; i < lines; ++i) text += kWords[random() % kWords.size()];
  return text;
}

// A text of `lines` different lines, as most lines of a source file are.
std::string distinctLines(std::size_t lines) {
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

// `text` with a few lines replaced, removed or added at random.
std::string randomEdit(std::mt19937& random, const std::string& text) {
  std::vector<std::string> lines;
  // The lines are copied into strings of their own, since the edits below replace them with new
  // text.
  for (std::string_view line : splitLines(text)) lines.emplace_back(line);
  const std::size_t edits = 1 + random() % 3;
  for (std::size_t e = 0; e < edits; ++e) {
    // An empty text gets position 0, which avoids a remainder by zero. Replacing and erasing then
    // do nothing, and only the insertion has an effect. In any other text the position is that of
    // an existing line, so a line is inserted before one and never after the last.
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

TEST(MergeLines, SplitKeepsEachLineEndAndALastLineWithoutOne) {
  struct Case {
    std::string_view text;
    std::vector<std::string_view> lines;
  };
  // The pieces put together give the text again, so each keeps its \n or \r\n. A \r alone does not
  // end a line, and an empty text has no lines, not one empty line.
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

TEST(MergeLines, CommonLinesAreALongestCommonSubsequenceInOrder) {
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    const std::string textA = randomText(random, random() % 40);
    // Even rounds compare a text with a light edit of itself, odd rounds two independent texts, so
    // both long and scattered matches occur.
    const std::string textB = round % 2 == 0 ? randomEdit(random, textA) : randomText(random, random() % 40);
    const auto a = splitLines(textA);
    const auto b = splitLines(textB);
    const auto matches = commonLines(a, b);
    // The length alone would not do. Together with the checks below, that each pair holds equal
    // lines and that both indices strictly rise, it proves the result to be a longest common
    // subsequence. Several can be equally long, so the pairs themselves are not compared with a
    // fixed answer.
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

TEST(MergeLines, TextsBeyondTheEditDistanceShareOnlyTheirCommonStartAndEnd) {
  std::string a = "start\n";
  std::string b = "start\n";
  // No line made here occurs on the other side, so each needs a removal and an addition: twice
  // kMaxEditDistance edits in all.
  for (std::size_t i = 0; i < kMaxEditDistance; ++i) {
    a.append("a").append(std::to_string(i)).append("\n");
    b.append("b").append(std::to_string(i)).append("\n");
  }
  a += "shared\nend\n";
  b += "shared\nend\n";
  // The matches are pairs of line indices, so they stay valid after the temporary line lists are
  // gone.
  const auto matches = commonLines(splitLines(a), splitLines(b));
  const std::size_t last = kMaxEditDistance + 2;
  const std::vector<std::pair<std::size_t, std::size_t>> expected = {{0, 0}, {last - 1, last - 1}, {last, last}};
  EXPECT_EQ(matches, expected);
}

// ------------------------------------------------------------- the merge

TEST(MergeThreeWay, TakesEachSidesChangesAndMarksWhereBothDiffer) {
  struct Case {
    std::string_view name;
    std::string_view base;
    std::string_view ours;
    std::string_view theirs;
    std::string_view merged;
    // Counts marked regions, not lines.
    std::size_t conflicts;
  };
  const std::vector<Case> cases = {
      {"theirs alone changed a line", "1\n2\n3\n", "1\n2\n3\n", "1\nTWO\n3\n", "1\nTWO\n3\n", 0},
      {"ours alone changed a line", "1\n2\n3\n", "1\nzwei\n3\n", "1\n2\n3\n", "1\nzwei\n3\n", 0},
      {"both changed lines apart", "1\n2\n3\n4\n5\n", "ONE\n2\n3\n4\n5\n", "1\n2\n3\n4\nFIVE\n", "ONE\n2\n3\n4\nFIVE\n",
       0},
      {"both made the same change", "1\n2\n3\n", "1\nx\n3\n", "1\nx\n3\n", "1\nx\n3\n", 0},
      {"both changed the same line", "1\n2\n3\n", "1\nours\n3\n", "1\ntheirs\n3\n",
       "1\n<<<<<<< ours\nours\n||||||| base\n2\n=======\ntheirs\n>>>>>>> theirs\n3\n", 1},
      {"both inserted at the same place", "1\n2\n", "1\nmine\n2\n", "1\nyours\n2\n",
       "1\n<<<<<<< ours\nmine\n||||||| base\n=======\nyours\n>>>>>>> theirs\n2\n", 1},
      {"ours removed a line, theirs changed another", "1\n2\n3\n4\n", "1\n3\n4\n", "1\n2\n3\nFOUR\n", "1\n3\nFOUR\n",
       0},
      {"ours removed the line theirs changed", "1\n2\n3\n", "1\n3\n", "1\nTWO\n3\n",
       "1\n<<<<<<< ours\n||||||| base\n2\n=======\nTWO\n>>>>>>> theirs\n3\n", 1},
      {"adjacent changes are one region", "1\n2\n3\n4\n", "1\nB\n3\n4\n", "1\n2\nC\n4\n",
       "1\n<<<<<<< ours\nB\n3\n||||||| base\n2\n3\n=======\n2\nC\n>>>>>>> theirs\n4\n", 1},
      {"two conflicts", "a\n1\nb\n2\nc\n", "a\nX\nb\nY\nc\n", "a\nx\nb\ny\nc\n",
       "a\n<<<<<<< ours\nX\n||||||| base\n1\n=======\nx\n>>>>>>> theirs\nb\n"
       "<<<<<<< ours\nY\n||||||| base\n2\n=======\ny\n>>>>>>> theirs\nc\n",
       2},
      {"both added the same file", "", "x\n", "x\n", "x\n", 0},
      {"both added different files", "", "x\n", "y\n", "<<<<<<< ours\nx\n||||||| base\n=======\ny\n>>>>>>> theirs\n",
       1},
      {"ours emptied the file, theirs unchanged", "a\nb\n", "", "a\nb\n", "", 0},
      // A template without a final line end: an appended line or a final
      // line end is not a change of the last line.
      {"ours appended lines to a text without a final line end", "a\nb", "a\nb\nc\n", "A\nb", "A\nb\nc\n", 0},
      {"ours appended a line without a final line end", "a\nb", "a\nb\nc", "A\nb", "A\nb\nc", 0},
      {"theirs added the final line end", "a\nb", "X\nb", "a\nb\n", "X\nb\n", 0},
      {"ours added the final line end", "a\nb", "a\nb\n", "A\nb", "A\nb\n", 0},
      {"a conflict on a last line without a line end", "a\nb", "a\nB1", "a\nB2",
       "a\n<<<<<<< ours\nB1\n||||||| base\nb\n=======\nB2\n>>>>>>> theirs\n", 1},
      // Line ends follow ours: a file the user's tools turned to CRLF.
      {"ours in CRLF, theirs changed a line", "1\n2\n3\n", "1\r\n2\r\n3\r\n", "1\nTWO\n3\n", "1\r\nTWO\r\n3\r\n", 0},
      {"ours in CRLF with a change, theirs changed another", "1\n2\n3\n", "ONE\r\n2\r\n3\r\n", "1\n2\nTHREE\n",
       "ONE\r\n2\r\nTHREE\r\n", 0},
      {"a conflict in a CRLF file", "1\n2\n", "1\r\nx\r\n", "1\ny\n",
       "1\r\n<<<<<<< ours\r\nx\r\n||||||| base\r\n2\r\n=======\r\ny\r\n>>>>>>> theirs\r\n", 1},
      // A byte-order mark belongs to the text, not to its first line.
      {"ours added a byte-order mark", "1\n2\n",
       "\xEF\xBB\xBF"
       "1\n2\n",
       "ONE\n2\n",
       "\xEF\xBB\xBF"
       "ONE\n2\n",
       0},
      {"theirs added a byte-order mark", "1\n2\n", "1\nX\n",
       "\xEF\xBB\xBF"
       "1\n2\n",
       "\xEF\xBB\xBF"
       "1\nX\n",
       0},
  };
  for (const Case& c : cases) {
    const MergeResult result = mergeThreeWay(c.base, c.ours, c.theirs, kLabels);
    EXPECT_EQ(result.text, c.merged) << c.name;
    EXPECT_EQ(result.conflicts, c.conflicts) << c.name;
  }
}

TEST(MergeThreeWay, AnEmptyLabelLeavesTheMarkerAlone) {
  // Without a label the marker ends right after its seven characters, with no blank left behind.
  const MergeResult result = mergeThreeWay("x\n", "a\n", "b\n", {});
  EXPECT_EQ(result.text, "<<<<<<<\na\n|||||||\nx\n=======\nb\n>>>>>>>\n");
}

TEST(MergeThreeWay, OneSideUnchangedGivesTheOtherByteForByte) {
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    const std::string base = randomText(random, random() % 30);
    const std::string changed = randomEdit(random, base);
    // The three calls cover theirs changed alone, ours changed alone, and both changed alike. The
    // result has to be exact even where the edit left an empty text.
    EXPECT_EQ(mergeThreeWay(base, base, changed, kLabels).text, changed) << base << "---\n" << changed;
    EXPECT_EQ(mergeThreeWay(base, changed, base, kLabels).text, changed) << base << "---\n" << changed;
    EXPECT_EQ(mergeThreeWay(base, changed, changed, kLabels).text, changed) << base << "---\n" << changed;
  }
  // Mixed line ends on the unchanged side set none on the other.
  const std::string mixed = "{\n\tx\r\n\ty\r\n}\n";
  // In the CRLF rows of the table above, lines taken from theirs get the line ends of ours. Here
  // ours has two lines with \r\n and two with \n, and the lines of the changed text must keep
  // their plain \n.
  const std::string changed = "{\n\tz\n\ty\n}\n";
  EXPECT_EQ(mergeThreeWay(mixed, mixed, changed, kLabels).text, changed);
  EXPECT_EQ(mergeThreeWay(mixed, changed, mixed, kLabels).text, changed);
}

TEST(MergeThreeWay, MergingTheSameChangesAgainChangesNothing) {
  // What an update does when it is run again after it was interrupted: the
  // file holds the merge already, and the merge of the same texts is it.
  // (Where many lines are alike, another alignment of them may be as short,
  // and the second merge may mark what the first did not; distinct lines
  // have one.)
  std::mt19937 random(13);
  for (int round = 0; round < 300; ++round) {
    // Ten to 39 lines against at most three edits a side leave room for edits that do not meet.
    const std::string base = distinctLines(10 + random() % 30);
    const std::string ours = randomEdit(random, base);
    const std::string theirs = randomEdit(random, base);
    const MergeResult first = mergeThreeWay(base, ours, theirs, kLabels);
    // A text with markers in it is not a finished merge, so running it through again would say
    // nothing about the rule.
    if (first.conflicts > 0) continue;
    // The first result now stands in for ours, so every change of theirs is already there and must
    // count as made by both sides, not be added twice.
    EXPECT_EQ(mergeThreeWay(base, first.text, theirs, kLabels).text, first.text) << base << "---\n"
                                                                                 << ours << "---\n"
                                                                                 << theirs;
  }
}

TEST(MergeThreeWay, ACleanMergeHoldsEveryLineThatEitherSideAdded) {
  std::mt19937 random(17);
  for (int round = 0; round < 300; ++round) {
    // The base has at least ten lines, which keep the two additions apart. With an empty base both
    // would be inserted at the same place and conflict.
    const std::string base = randomText(random, 10 + random() % 30);
    const std::string ours = base + "ours appended\n";
    const std::string theirs = "theirs prepended\n" + base;
    const MergeResult merged = mergeThreeWay(base, ours, theirs, kLabels);
    EXPECT_EQ(merged.conflicts, 0U);
    EXPECT_EQ(merged.text, "theirs prepended\n" + base + "ours appended\n");
  }
}

// ------------------------------------------------------------- markers

TEST(MergeMarkers, AreFoundOnlyAsACompleteConflict) {
  struct Case {
    std::string_view text;
    bool markers;
  };
  // A conflict needs its opening, middle and closing marker in that order; the base part may be
  // missing. Each marker is exactly seven characters at the start of a line, so eight of them or
  // an indent do not count. A byte-order mark before the first marker is allowed, and the closing
  // one may lack a line end.
  const std::vector<Case> cases = {
      {"", false},
      {"<<<<<<< a\nx\n=======\ny\n>>>>>>> b\n", true},
      {"<<<<<<< a\nx\n||||||| base\nz\n=======\ny\n>>>>>>> b", true},
      {"<<<<<<<\n=======\n>>>>>>>\n", true},
      {"<<<<<<< a\r\nx\r\n=======\r\ny\r\n>>>>>>> b\r\n", true},
      {"\xEF\xBB\xBF<<<<<<< a\nx\n=======\ny\n>>>>>>> b\n", true},
      {"<<<<<<< a\nx\n=======\ny\n", false},
      {"=======\n>>>>>>> b\n", false},
      {"  <<<<<<< a\n=======\n>>>>>>> b\n", false},
      {"<<<<<<<< a\n=======\n>>>>>>> b\n", false},
      {"<<<<<<< a\n========\n>>>>>>> b\n", false},
      {"# ======= a heading rule\n", false},
  };
  for (const Case& c : cases) EXPECT_EQ(hasConflictMarkers(c.text), c.markers) << c.text;
}

TEST(MergeMarkers, AConflictInTheFirstLineOfATextWithAByteOrderMarkIsFound) {
  // Only ours has the mark, and it must stay ahead of the opening marker. The literal is split
  // after \xBF because a hex escape takes in every hex digit that follows, and the F of "First" is
  // one.
  const MergeResult merged = mergeThreeWay("first\nsecond\n",
                                           "\xEF\xBB\xBF"
                                           "First\nsecond\n",
                                           "FIRST\nsecond\n", kLabels);
  EXPECT_EQ(merged.conflicts, 1U);
  EXPECT_TRUE(merged.text.starts_with("\xEF\xBB\xBF<<<<<<< ours\n")) << merged.text;
  EXPECT_TRUE(hasConflictMarkers(merged.text));
}

TEST(MergeMarkers, TheirsLabelsAreReadBackInOrder) {
  // The unchanged line b keeps the two changes apart, so there are two conflicts. The labels come
  // back once for each, repeats included.
  const MergeResult merged = mergeThreeWay("a\n1\nb\n2\n", "a\nX\nb\nY\n", "a\nx\nb\ny\n", kLabels);
  EXPECT_EQ(theirsMarkerLabels(merged.text), (std::vector<std::string>{"theirs", "theirs"}));
  EXPECT_TRUE(hasConflictMarkers(merged.text));
}

// ------------------------------------------------------------- the diff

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
    // The context runs through 1, 2 and 3 lines from round to round.
    const std::string diff = unifiedDiff(before, after, "a", "b", 1 + round % 3);
    const auto oldLines = splitLines(before);
    const auto newLines = splitLines(after);
    std::vector<std::string_view> rebuilt;
    // The number of old lines used up so far, whether kept or removed; it is also the index of the
    // next one.
    std::size_t copied = 0;
    for (std::string_view line : splitLines(diff)) {
      // Only the two header lines match here: no line of these texts begins with a dash or a plus,
      // so a removed or added line has just one such sign in front.
      if (line.starts_with("---") || line.starts_with("+++")) continue;
      if (line.starts_with("@@")) {
        // The number follows "@@ -", and stoul stops at the comma or blank after it.
        std::size_t oldStart = std::stoul(std::string(line.substr(4)));
        if (line.substr(4).find(',') != std::string_view::npos &&
            line.substr(4, line.find(' ', 4) - 4).ends_with(",0")) {
          // A range with a count of 0 names the line before the change and not its first line, so
          // the start moves on by one. For "@@ -0,0 +1,2 @@" it becomes 1, and nothing is copied.
          ++oldStart;
        }
        for (; copied + 1 < oldStart; ++copied) rebuilt.push_back(oldLines[copied]);
        continue;
      }
      if (line.starts_with(' ')) {
        // Stops the test before a diff with too many old lines makes the next lines read past the
        // end.
        ASSERT_LT(copied, oldLines.size());
        EXPECT_EQ(line.substr(1), oldLines[copied]);
        rebuilt.push_back(oldLines[copied++]);
      } else if (line.starts_with('-')) {
        ASSERT_LT(copied, oldLines.size());
        // A removed line uses up an old line without adding to the new text.
        EXPECT_EQ(line.substr(1), oldLines[copied++]);
      } else if (line.starts_with('+')) {
        rebuilt.push_back(line.substr(1));
      }
    }
    // The rest after the last hunk is unchanged too. For equal texts the diff is empty, and this
    // loop alone rebuilds the text.
    for (; copied < oldLines.size(); ++copied) rebuilt.push_back(oldLines[copied]);
    EXPECT_EQ(rebuilt, newLines) << before << "---\n" << after << "---\n" << diff;
  }
}

}  // namespace
