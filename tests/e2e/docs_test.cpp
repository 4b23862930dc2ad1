// The options that --help lists are the options that both manual pages
// describe, with the same short forms, and no more; the usage and the pages
// name the kinds with the menu's words and stop in one form, and say alike
// which runs end with status 3; the German page quotes the German way.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <utility>
#include <vector>

#include "harness.h"

namespace e2e {
namespace {

// The long options named in `text`, and "-x, --long" pairs.
struct Named {
  std::set<std::string> longOptions;
  std::set<std::string> pairs;
};

Named namedIn(const std::string& text) {
  Named named;
  const std::regex longOption("--[a-z][a-z-]*[a-z]");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), longOption); it != std::sregex_iterator(); ++it) {
    named.longOptions.insert(it->str());
  }
  // In the usage "-y, --yes", in a page ".BR -y ", " --yes" once its
  // hyphens are plain.
  const std::regex pair("(^|[ ])(-[A-Za-z])(, | \", \" )(--[a-z-]+)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pair); it != std::sregex_iterator(); ++it) {
    named.pairs.insert((*it)[2].str() + " " + (*it)[4].str());
  }
  return named;
}

// The OPTIONS section of a manual page, with roff's "\-" as "-".
std::string optionsSection(const std::string& page, const std::string& heading) {
  auto begin = page.find("\n.SH " + heading + "\n");
  EXPECT_NE(begin, std::string::npos) << heading;
  if (begin == std::string::npos) return "";
  auto end = page.find("\n.SH ", begin + 1);
  std::string section = page.substr(begin, end - begin);
  for (auto at = section.find("\\-"); at != std::string::npos; at = section.find("\\-", at)) section.erase(at, 1);
  return section;
}

TEST(Docs, TheManualPagesDescribeExactlyTheOptionsOfTheUsage) {
  TempDir dir;
  RunResult help = run(dir.path, "", {.args = {"--help"}});
  ASSERT_EQ(help.exitStatus, 0);
  const Named usage = namedIn(help.out);
  EXPECT_EQ(
      usage.longOptions,
      (std::set<std::string>{"--kind",          "--name",     "--server",          "--backend-port", "--nginx-port",
                             "--frontend-port", "--frontend", "--package-manager", "--yes",          "--dry-run",
                             "--overwrite",     "--strict",   "--latest",          "--git",          "--verbose",
                             "--quiet",         "--jobs",     "--check",           "--adopt",        "--help",
                             "--version"}));
  EXPECT_EQ(usage.pairs, (std::set<std::string>{"-y --yes", "-n --dry-run", "-h --help", "-V --version"}));
  const std::string docs = std::string(TEST_SOURCE_DIR) + "/../doc/";
  for (const auto& [page, heading] : {std::pair<std::string, std::string>{"projektstart.1", "OPTIONS"},
                                      std::pair<std::string, std::string>{"projektstart.de.1", "OPTIONEN"}}) {
    SCOPED_TRACE(page);
    const Named described = namedIn(optionsSection(readFile(docs + page), heading));
    EXPECT_EQ(described.longOptions, usage.longOptions);
    EXPECT_EQ(described.pairs, usage.pairs);
  }
}

// The text between the lines ".EX" and ".EE" of a page taken out: shell
// examples quote as the shell does.
std::string withoutExamples(std::string page) {
  for (auto begin = page.find("\n.EX\n"); begin != std::string::npos; begin = page.find("\n.EX\n", begin)) {
    page.erase(begin, page.find("\n.EE\n", begin) + 4 - begin);
  }
  return page;
}

TEST(Docs, TheGermanPageQuotesWithLowAndHighMarksInPairs) {
  const std::string page = withoutExamples(readFile(std::string(TEST_SOURCE_DIR) + "/../doc/projektstart.de.1"));
  // \(Bq is the low mark that opens, \(lq the high one that closes.
  const std::regex mark(R"(\\\(Bq|\\\(lq|\\\(rq|\\\(oq|\\\(cq|\\\(Fo|\\\(Fc)");
  std::string expected = "\\(Bq";
  int pairs = 0;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), mark); it != std::sregex_iterator(); ++it) {
    ASSERT_EQ(it->str(), expected) << "at " << it->position() << ": " << page.substr(it->position(), 60);
    if (expected == "\\(lq") ++pairs;
    expected = expected == "\\(Bq" ? "\\(lq" : "\\(Bq";
  }
  EXPECT_EQ(expected, "\\(Bq") << "a quotation is not closed";
  EXPECT_GT(pairs, 20);
  // A quotation mark inside a quoted program text is the program's own byte.
  for (const char* english : {"\\(dq \"", "\\(aq"}) EXPECT_EQ(page.find(english), std::string::npos) << english;
}

TEST(Docs, TheUsageAndThePagesNameTheKindsAsTheMenuAndStopInOneForm) {
  TempDir dir;
  RunResult help = run(dir.path, "", {.args = {"--help"}});
  ASSERT_EQ(help.exitStatus, 0);
  const std::string docs = std::string(TEST_SOURCE_DIR) + "/../doc/";
  for (const std::string& text : {help.out, readFile(docs + "projektstart.1"), readFile(docs + "projektstart.de.1")}) {
    SCOPED_TRACE(text.substr(0, 60));
    // The menu's words for the kinds, no others.
    for (const char* word : {"kleines Webprojekt", "mittleres Projekt", "React Native Projekt"}) {
      EXPECT_NE(text.find(word), std::string::npos) << word;
    }
    for (const char* other : {"React-Native-Projekt", "React-Native Projekt", "kleinen Webprojekt,"}) {
      EXPECT_EQ(text.find(other), std::string::npos) << other;
    }
    // "... Abbruch." as the dialogue ends it, never "Abbruch:" or "Abbruch,".
    for (const char* form : {"Abbruch:", "Abbruch,"}) EXPECT_EQ(text.find(form), std::string::npos) << form;
  }
}

// The text of the item `number` of a page's exit statuses: from its ".TP"
// ".B <number>" to the next ".TP" or section.
std::string exitStatusItem(const std::string& page, const std::string& number) {
  const auto begin = page.find("\n.TP\n.B " + number + "\n");
  EXPECT_NE(begin, std::string::npos) << number;
  if (begin == std::string::npos) return "";
  const auto end = std::min(page.find("\n.TP\n", begin + 1), page.find("\n.SH ", begin + 1));
  return page.substr(begin, end - begin);
}

// Status 3 is every run's with answer options in which a step failed, and
// what --strict adds; both pages show the account under the heading the
// program prints.
TEST(Docs, TheUsageAndThePagesSayWhichRunsEndWithStatus3) {
  TempDir dir;
  RunResult help = run(dir.path, "", {.args = {"--help"}});
  ASSERT_EQ(help.exitStatus, 0);
  const auto three = help.out.find("\n  3   ");
  ASSERT_NE(three, std::string::npos) << help.out;
  const std::string item = help.out.substr(three, help.out.find("\n  4   ") - three);
  for (const char* word : {"Antwort-Optionen", "--strict"}) EXPECT_NE(item.find(word), std::string::npos) << item;
  EXPECT_NE(help.out.find("endet mit Status 3"), std::string::npos) << help.out;

  const std::string docs = std::string(TEST_SOURCE_DIR) + "/../doc/";
  const std::string heading = kFailedHeading.substr(1, kFailedHeading.size() - 2);
  for (const auto& [page, words] :
       {std::pair<std::string, std::vector<std::string>>{"projektstart.1", {"answer options", "\\-\\-strict"}},
        std::pair<std::string, std::vector<std::string>>{"projektstart.de.1", {"Antwort-Optionen", "\\-\\-strict"}}}) {
    SCOPED_TRACE(page);
    const std::string text = readFile(docs + page);
    const std::string status = exitStatusItem(text, "3");
    for (const std::string& word : words) EXPECT_NE(status.find(word), std::string::npos) << word << status;
    EXPECT_NE(text.find("\n.EX\n" + heading + "\n"), std::string::npos) << "an example of the account";
  }
}

}  // namespace
}  // namespace e2e
