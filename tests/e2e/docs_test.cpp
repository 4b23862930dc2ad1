// The options that --help lists are the options that both manual pages
// describe, with the same short forms, and no more.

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
  EXPECT_EQ(usage.longOptions, (std::set<std::string>{"--kind", "--name", "--server", "--backend-port", "--nginx-port",
                                                      "--frontend-port", "--frontend", "--yes", "--dry-run",
                                                      "--overwrite", "--strict", "--help", "--version"}));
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

}  // namespace
}  // namespace e2e
