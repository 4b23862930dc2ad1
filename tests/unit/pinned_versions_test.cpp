// The table of pinned versions: each package a run names is found with the
// version of its major, and the install's words say --save-exact.

#include "pinned_versions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "answers.h"
#include "config.h"
#include "generators.h"
#include "sample.h"
#include "steps.h"
#include "template_entry.h"

namespace {

TEST(PinnedVersions, EachSpecIsNamedWithTheVersionOfItsMajor) {
  struct Case {
    std::string spec;
    std::string pinned;
  };
  const std::vector<Case> cases = {
      {"express", "express@5.3.0"},                   // no range, one version
      {"typescript@5", "typescript@5.9.3"},           // the major of three
      {"typescript@^4.4.2", "typescript@4.9.5"},      // a caret range's major
      {"typescript@~7.0.2", "typescript@7.0.2"},      // a tilde range's major
      {"@types/jest@30", "@types/jest@30.0.0"},       // a scope's "@" is the name's
      {"@types/jest@^27.4.0", "@types/jest@27.5.2"},  // the same name, another major
      {"@react-native-community/cli", "@react-native-community/cli@21.1.2"},
      {"react@1", "react@1"},    // a major the table has not
      {"react", "react"},        // two majors and no range
      {"left-pad", "left-pad"},  // a name the table has not
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pinnedSpec(c.spec), c.pinned) << c.spec;
    EXPECT_EQ(isPinned(c.spec), c.pinned != c.spec) << c.spec;
  }
  EXPECT_EQ(pinnedCreateSpec("vite@9"), "vite@9.4.1") << "create-vite, which npm create vite runs";
  EXPECT_EQ(pinnedCreateSpec("vite@8"), "vite@8") << "a major of create-vite the table has not";
}

TEST(PinnedVersions, EveryVersionIsExactAndEveryNameMajorOnce) {
  for (const PinnedPackage& package : kPinnedPackages) {
    const std::string version(package.Version);
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 2) << package.Name;
    EXPECT_EQ(version.find_first_not_of("0123456789."), std::string::npos) << package.Name;
    const std::string major = version.substr(0, version.find('.'));
    const auto same = std::count_if(kPinnedPackages.begin(), kPinnedPackages.end(), [&](const PinnedPackage& other) {
      return other.Name == package.Name && std::string(other.Version).substr(0, other.Version.find('.')) == major;
    });
    EXPECT_EQ(same, 1) << package.Name << "@" << major;
  }
  EXPECT_TRUE(std::is_sorted(kPinnedPackages.begin(), kPinnedPackages.end(),
                             [](const PinnedPackage& a, const PinnedPackage& b) { return a.Name < b.Name; }));
}

TEST(PinnedVersions, AnInstallSaysSaveExactOnlyWhenPinned) {
  const std::vector<std::string_view> packages = {"jest@30", "ts-node"};
  EXPECT_EQ(npmInstallWords("backend", packages, true, true),
            (std::vector<std::string>{"install", "--prefix", "backend", "--save-dev", "--save-exact", "jest@30.5.2",
                                      "ts-node@10.9.2"}));
  EXPECT_EQ(npmInstallWords("backend", packages, false, false),
            (std::vector<std::string>{"install", "--prefix", "backend", "jest@30", "ts-node"}));
}

// Every package word of every pinned kind's commands has its exact version:
// none of the table's is missing.
TEST(PinnedVersions, EveryPackageAPinnedRunNamesIsInTheTable) {
  std::vector<std::vector<Step>> lists;
  for (std::string_view server : kServers) {
    for (std::string_view frontend : kFrontendTools) {
      Config config = support::sampleConfig(std::string(server));
      config.OptionRun = true;
      config.Pinned = true;
      config.Frontend = frontend;
      lists.push_back(initializeMediumProject(config));
    }
    Config config = support::sampleConfig(std::string(server));
    config.FrontendPort = 0;
    config.NginxPort = 0;
    config.OptionRun = true;
    config.Pinned = true;
    lists.push_back(initializeSmallWebProject(config));
  }
  lists.push_back(initializeReactNativeProject(false, true));
  std::size_t packagesSeen = 0;
  for (const auto& list : lists) {
    for (const Step& step : list) {
      if (step.Kind != StepKind::RunCommand || step.Run.Arguments.empty()) continue;
      std::vector<std::string> words = {step.Run.Program};
      words.insert(words.end(), step.Run.Arguments.begin(), step.Run.Arguments.end());
      if (words[0] == "npx") {
        EXPECT_TRUE(isPinned(words[1])) << words[1];
        EXPECT_EQ(words[1], pinnedSpec(words[1]));
        ++packagesSeen;
        continue;
      }
      if (words[0] != "npm" || words[1] != "install") continue;
      EXPECT_NE(std::find(words.begin(), words.end(), "--save-exact"), words.end());
      for (std::size_t i = 4; i < words.size(); ++i) {
        if (words[i].starts_with("--")) continue;
        EXPECT_TRUE(isPinned(words[i])) << words[i];
        EXPECT_EQ(words[i], pinnedSpec(words[i]));
        ++packagesSeen;
      }
    }
  }
  EXPECT_GT(packagesSeen, 40U);
}

}  // namespace

// The option runs' images build on the Node.js line of the table, and only
// on it: each FROM of a Node.js image names that line, none "latest".
TEST(PinnedVersions, TheOptionRunsImagesBuildOnTheTablesNodeLine) {
  const std::string line(kNodeLine);
  for (std::string_view name : {"SmallWebProjectDockerfileOptionRun", "MediumProjectDockerfileOptionRun",
                                "MediumProjectViteDockerfileOptionRun"}) {
    SCOPED_TRACE(std::string(name));
    const Template* found = findTemplate(name);
    ASSERT_NE(found, nullptr);
    const std::string_view text = found->Text;
    std::size_t nodeImages = 0;
    for (std::size_t at = text.find("FROM "); at != std::string_view::npos; at = text.find("FROM ", at + 1)) {
      const std::string_view image = text.substr(at + 5, text.find_first_of(" \n", at + 5) - (at + 5));
      EXPECT_EQ(image.find("latest"), std::string_view::npos) << image;
      if (image.starts_with("node:") || image.find("/nodejs") != std::string_view::npos) {
        ++nodeImages;
        EXPECT_TRUE(image.starts_with("node:" + line + "-") ||
                    image.find("/nodejs" + line + "-") != std::string_view::npos)
            << image;
      }
    }
    EXPECT_GE(nodeImages, 1U);
  }
}
