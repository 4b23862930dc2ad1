/*
 * Tables of names check two string functions of the dialogue: one accepts or refuses a name as
 * typed, the other turns text into a folder name.
 */
#include "dialogue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(DialogueProjectName, AcceptsLowerCaseDigitsAndHyphensOnly) {
  struct Case {
    const char* name;
    bool valid;
  };
  // A lone hyphen is valid here, yet hyphens alone sanitize to nothing in the table below, so a
  // valid name can still give an empty folder name.
  const std::vector<Case> cases = {
      {"shop-app", true},  {"app2", true},       {"123", true},         {"-", true},
      {"--a--b--", true},  {"Shop-App", false},  {"shop_app", false},   {"shop app", false},
      {"shop.app", false}, {" shop-app", false}, {"shop-app ", false},  {"", false},
      {"shop/app", false}, {"ä", false},         {"shop-app\r", false}, {"a\nb", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isValidProjectName(c.name), c.valid) << '"' << c.name << '"';
}

TEST(DialogueDirName, ShortensHyphenRunsAndStripsTheEnds) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Each underscore counts as a hyphen before runs shorten: A__B gives a-b.
  const std::vector<Case> cases = {
      {"shop-app", "shop-app"},  {"--a--b--", "a-b"},
      {"a---b", "a-b"},          {"---", ""},
      {"Shop App!", "shop-app"}, {"über_cool.app", "ber-cool-app"},  // ü lower-cases to ü, which is no name character
      {"A__B", "a-b"},           {"x-", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitizeDirName(c.in), c.out) << c.in;
}

}  // namespace
