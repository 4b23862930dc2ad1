#include "output_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Seen {
  std::vector<std::string> lines;
  OutputTail tail;
  void add(std::string_view bytes) {
    tail.add(bytes, [this](std::string_view line) { lines.emplace_back(line); });
  }
  void end() {
    tail.end([this](std::string_view line) { lines.emplace_back(line); });
  }
};

// The pieces a pipe gives, the lines they make: each handed on once, as it
// completes, and kept.
TEST(OutputTail, MakesLinesOfThePiecesAPipeGives) {
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"one line per piece", {"a\n", "b\n"}, {"a", "b"}},
      {"a line over three pieces", {"ad", "ded 3", " packages\n"}, {"added 3 packages"}},
      {"several lines in a piece", {"x\ny\n\nz\n"}, {"x", "y", "", "z"}},
      {"a carriage return before the line feed is dropped", {"done\r\n"}, {"done"}},
      {"one between two counts stays", {"10%\r20%\n"}, {"10%\r20%"}},
      {"a last line without a line feed ends with the output", {"a\nlast"}, {"a", "last"}},
      {"nothing at all", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Seen seen;
    for (const std::string& piece : c.pieces) seen.add(piece);
    seen.end();
    EXPECT_EQ(seen.lines, c.lines);
    EXPECT_EQ(std::vector<std::string>(seen.tail.lines().begin(), seen.tail.lines().end()), c.lines);
  }
}

// A line beyond the bound is cut there, never inside a character, and the
// rest of it up to its line feed is left out; the next line is whole.
TEST(OutputTail, CutsAnOverlongLineAtACharacter) {
  Seen seen;
  // "ä" is two bytes; placed so that the bound falls between them.
  const std::string start(kMaxToolLineBytes - 1, 'x');
  seen.add(start + "ä");
  seen.add(std::string(10000, 'y'));
  seen.add("\nnext\n");
  ASSERT_EQ(seen.lines.size(), 2u);
  EXPECT_EQ(seen.lines[0], start);
  EXPECT_EQ(seen.lines[1], "next");
  // A line exactly at the bound with its carriage return is not cut.
  Seen exact;
  exact.add(std::string(kMaxToolLineBytes, 'z') + "\r\n");
  ASSERT_EQ(exact.lines.size(), 1u);
  EXPECT_EQ(exact.lines[0].size(), kMaxToolLineBytes);
}

// Of many lines the last ones are kept, with the count of the others.
TEST(OutputTail, KeepsTheLastLinesAndCountsTheOthers) {
  Seen seen;
  const std::size_t printed = kKeptToolLines + 57;
  for (std::size_t i = 1; i <= printed; ++i) seen.add("line " + std::to_string(i) + "\n");
  EXPECT_EQ(seen.lines.size(), printed);
  EXPECT_EQ(seen.tail.leftOut(), 57u);
  ASSERT_EQ(seen.tail.lines().size(), kKeptToolLines);
  EXPECT_EQ(seen.tail.lines().front(), "line 58");
  EXPECT_EQ(seen.tail.lines().back(), "line " + std::to_string(printed));
}

TEST(CutAtCharacter, NeverEndsInsideACharacter) {
  struct Case {
    std::string text;
    std::size_t bytes;
    std::string cut;
  };
  const std::vector<Case> cases = {
      {"abc", 5, "abc"}, {"abc", 2, "ab"}, {"aä", 2, "a"}, {"aä", 3, "aä"},
      {"a€b", 3, "a"},   {"a€b", 4, "a€"}, {"😀x", 3, ""},  {"\x80\x80\x80\x80\x80\x80", 5, "\x80\x80\x80\x80\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cutAtCharacter(c.text, c.bytes), c.cut) << c.text << " at " << c.bytes;
  }
}

}  // namespace
