// A variant as its base with whole-line changes: what each change does, that
// the bytes between the lines stay as the base has them, and that a change
// meeting another number of lines than it says is told by its place.

#include "text_variant.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace {

using text_variant::drop;
using text_variant::insertAfter;
using text_variant::kEveryChangeMatches;
using text_variant::LineChange;
using text_variant::replace;

// The variant of `base`, or the place of the change that did not match.
struct Result {
  std::string text;
  std::size_t mismatched;
};

Result applied(std::string_view base, const std::vector<LineChange>& changes) {
  const text_variant::Outcome measured = text_variant::applyChanges(base, changes);
  std::string text(measured.size, '\0');
  const text_variant::Outcome written = text_variant::applyChanges(base, changes, text.data());
  EXPECT_EQ(written.size, measured.size) << "both passes give the same length";
  EXPECT_EQ(written.mismatched, measured.mismatched);
  return {text, measured.mismatched};
}

TEST(TextVariant, EachChangeDoesWhatItSaysToItsLinesAndNothingElse) {
  struct Case {
    const char* what;
    std::string_view base;
    std::vector<LineChange> changes;
    std::string_view variant;
  };
  const std::vector<Case> cases = {
      {"no change", "a\n\tb\n\t\nc", {}, "a\n\tb\n\t\nc"},
      {"a line replaced", "a\nb\nc", {replace("b", "B")}, "a\nB\nc"},
      {"a line replaced by two", "a\nb\nc", {replace("b", "B1\nB2")}, "a\nB1\nB2\nc"},
      {"a line replaced by an empty one", "a\nb\nc", {replace("b", "")}, "a\n\nc"},
      {"the first line replaced", "a\nb", {replace("a", "A")}, "A\nb"},
      {"the last line replaced, no line end after it", "a\nb", {replace("b", "B")}, "a\nB"},
      {"lines inserted", "a\nb\nc", {insertAfter("a", "x\ny")}, "a\nx\ny\nb\nc"},
      {"inserted after the last line", "a\nb", {insertAfter("b", "c")}, "a\nb\nc"},
      {"inserted after the last line, with its line end", "a\nb\n", {insertAfter("b", "c")}, "a\nb\nc\n"},
      {"a line dropped", "a\nb\nc", {drop("b")}, "a\nc"},
      {"the first line dropped", "a\nb\nc", {drop("a")}, "b\nc"},
      {"the last line dropped, with the line end before it", "a\nb\nc", {drop("c")}, "a\nb"},
      {"consecutive lines dropped", "a\nb\nc\nd", {drop("b"), drop("c")}, "a\nd"},
      {"a change made at each of its lines", "x\na\nx\nb", {replace("x", "y", 2)}, "y\na\ny\nb"},
      // A line is a whole line: no part of one, tabs and blanks count.
      {"a tab's line, an empty line of one tab", "\ta\n\t\n\ta", {replace("\t", "\t\t")}, "\ta\n\t\t\n\ta"},
      {"a line that begins with an empty line", "\na\nb\n", {insertAfter("a", "c")}, "\na\nc\nb\n"},
      // Applied once: a changed or inserted line is not changed again.
      {"the changes of one line do not chain", "a\nb", {replace("a", "b"), replace("b", "c")}, "b\nc"},
      {"an inserted line is not changed", "a\nc", {insertAfter("a", "c"), replace("c", "C")}, "a\nc\nC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result result = applied(c.base, c.changes);
    EXPECT_EQ(result.mismatched, kEveryChangeMatches);
    EXPECT_EQ(result.text, c.variant);
  }
}

TEST(TextVariant, AChangeThatMeetsAnotherNumberOfLinesIsToldByItsPlace) {
  struct Case {
    const char* what;
    std::string_view base;
    std::vector<LineChange> changes;
    std::size_t mismatched;
  };
  const std::vector<Case> cases = {
      {"a line the base does not have", "a\nb", {replace("a", "A"), replace("c", "C")}, 1},
      {"a part of a line", "\tab", {replace("ab", "x")}, 0},
      {"a line with a blank more", "a", {drop("a ")}, 0},
      {"two lines where it says one", "a\nb\na", {replace("a", "A")}, 0},
      {"one line where it says two", "a\nb", {replace("b", "B"), insertAfter("a", "x", 2)}, 1},
      {"a line that an earlier change names", "a\nb", {replace("a", "A"), drop("a")}, 1},
      {"the line end of a text is no line of its own", "a\n", {drop("a\n")}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(applied(c.base, c.changes).mismatched, c.mismatched);
  }
}

// Made while the program is compiled, a variant is a constant like the
// texts it comes from.
constexpr std::string_view kBase = "{\n\t\"a\": 1,\n\t\"b\": 2\n}";
constexpr auto kChanges = std::to_array<LineChange>({
    replace("\t\"a\": 1,", "\t\"a\": 3,"),
    insertAfter("\t\"a\": 1,", "never: an earlier change names the line"),
});

TEST(TextVariant, IsMadeWhenTheProgramIsCompiled) {
  static constexpr auto kWhole = std::to_array<LineChange>({replace("\t\"a\": 1,", "\t\"a\": 3,")});
  static constexpr auto kVariant = text_variant::variantOf<kBase, kWhole>();
  static_assert(kVariant.view() == "{\n\t\"a\": 3,\n\t\"b\": 2\n}");
  EXPECT_EQ(kVariant.view(), "{\n\t\"a\": 3,\n\t\"b\": 2\n}");
  // A table that variantOf would refuse, as applyChanges tells it.
  static_assert(text_variant::applyChanges(kBase, kChanges).mismatched == 1);
  EXPECT_EQ(text_variant::applyChanges(kBase, kChanges).mismatched, 1u);
}

}  // namespace
