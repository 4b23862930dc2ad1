#include "merge.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "random_texts.h"

namespace {

using namespace texts;  // NOLINT(google-build-using-namespace): the test texts

const MergeLabels kLabels{.ours = "ours", .base = "base", .theirs = "theirs"};

TEST(MergeThreeWay, TakesEachSidesChangesAndMarksWhereBothDiffer) {
  struct Case {
    std::string_view name;
    std::string_view base;
    std::string_view ours;
    std::string_view theirs;
    std::string_view merged;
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
  const MergeResult result = mergeThreeWay("x\n", "a\n", "b\n", {});
  EXPECT_EQ(result.text, "<<<<<<<\na\n|||||||\nx\n=======\nb\n>>>>>>>\n");
}

TEST(MergeThreeWay, OneSideUnchangedGivesTheOtherByteForByte) {
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    const std::string base = randomText(random, random() % 30);
    const std::string changed = randomEdit(random, base);
    EXPECT_EQ(mergeThreeWay(base, base, changed, kLabels).text, changed) << base << "---\n" << changed;
    EXPECT_EQ(mergeThreeWay(base, changed, base, kLabels).text, changed) << base << "---\n" << changed;
    EXPECT_EQ(mergeThreeWay(base, changed, changed, kLabels).text, changed) << base << "---\n" << changed;
  }
  // Mixed line ends on the unchanged side set none on the other.
  const std::string mixed = "{\n\tx\r\n\ty\r\n}\n";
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
    const std::string base = distinctLines(10 + random() % 30);
    const std::string ours = randomEdit(random, base);
    const std::string theirs = randomEdit(random, base);
    const MergeResult first = mergeThreeWay(base, ours, theirs, kLabels);
    if (first.conflicts > 0) continue;
    EXPECT_EQ(mergeThreeWay(base, first.text, theirs, kLabels).text, first.text) << base << "---\n"
                                                                                 << ours << "---\n"
                                                                                 << theirs;
  }
}

TEST(MergeThreeWay, ACleanMergeHoldsEveryLineThatEitherSideAdded) {
  std::mt19937 random(17);
  for (int round = 0; round < 300; ++round) {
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
  const MergeResult merged = mergeThreeWay("first\nsecond\n",
                                           "\xEF\xBB\xBF"
                                           "First\nsecond\n",
                                           "FIRST\nsecond\n", kLabels);
  EXPECT_EQ(merged.conflicts, 1U);
  EXPECT_TRUE(merged.text.starts_with("\xEF\xBB\xBF<<<<<<< ours\n")) << merged.text;
  EXPECT_TRUE(hasConflictMarkers(merged.text));
}

TEST(MergeMarkers, TheirsLabelsAreReadBackInOrder) {
  const MergeResult merged = mergeThreeWay("a\n1\nb\n2\n", "a\nX\nb\nY\n", "a\nx\nb\ny\n", kLabels);
  EXPECT_EQ(theirsMarkerLabels(merged.text), (std::vector<std::string>{"theirs", "theirs"}));
  EXPECT_TRUE(hasConflictMarkers(merged.text));
}

// ------------------------------------------------------------- the diff

}  // namespace
