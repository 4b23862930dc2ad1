// The options that --help lists are the options that both manual pages
// describe, with the same short forms, and no more; the usage and the pages
// name the kinds with the menu's words and stop in one form; the German
// page quotes the German way.

#include <gtest/gtest.h>

#include <regex>
#include <set>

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
  EXPECT_EQ(usage.longOptions,
            (std::set<std::string>{"--kind", "--name", "--server", "--backend-port", "--nginx-port", "--frontend-port",
                                   "--frontend", "--yes", "--dry-run", "--overwrite", "--strict", "--git", "--check",
                                   "--adopt", "--help", "--version"}));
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

}  // namespace
}  // namespace e2e
