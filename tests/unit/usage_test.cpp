// The exit statuses that --help lists are those of exit_status.h, in its
// order, and both manual pages describe exactly these, in the same order.

#include "usage.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "exit_status.h"
#include "support.h"

namespace {

// The numbers in `section` that the lines matching `item` begin with.
std::vector<int> numbersIn(const std::string& section, const std::regex& item) {
  std::vector<int> numbers;
  for (auto it = std::sregex_iterator(section.begin(), section.end(), item); it != std::sregex_iterator(); ++it) {
    numbers.push_back(std::stoi((*it)[1].str()));
  }
  return numbers;
}

// The text from the line `heading` up to the line that begins with `next`.
std::string sectionOf(const std::string& text, const std::string& heading, const std::string& next) {
  const auto begin = text.find("\n" + heading + "\n");
  EXPECT_NE(begin, std::string::npos) << heading;
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find("\n" + next, begin + 1) - begin);
}

TEST(Usage, ListsTheExitStatusesInTheirOrderAndBothManualPagesDescribeTheSame) {
  // In the usage "  0   der Lauf ...", the lines after the first of an
  // item indented further; in a page ".TP" and then ".B 0".
  const std::vector<int> usage =
      numbersIn(sectionOf(std::string(helpText()), "Exit-Status:", "\n"), std::regex("\n  ([0-9]+) +[^ ]"));
  EXPECT_EQ(usage, std::vector<int>(kExitStatuses.begin(), kExitStatuses.end()));
  for (const auto& [page, heading] : {std::pair<std::string, std::string>{"projektstart.1", "EXIT STATUS"},
                                      std::pair<std::string, std::string>{"projektstart.de.1", "EXIT-STATUS"}}) {
    SCOPED_TRACE(page);
    const std::string text = support::readFile(std::string(PROJEKTSTART_SOURCE_DIR) + "/doc/" + page);
    EXPECT_EQ(numbersIn(sectionOf(text, ".SH " + heading, ".SH "), std::regex("\n\\.TP\n\\.B ([0-9]+)\n")), usage);
  }
}

}  // namespace
