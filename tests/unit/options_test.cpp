// The command line read into options: what each option sets, the two ways
// of giving a value, short switches together, and which misuse is named.

#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogue.h"

namespace {

using Args = std::vector<std::string>;

TEST(Options, SetWhatTheySay) {
  Options options;
  ASSERT_EQ(parseOptions(Args{"--kind", " B ", "--name=shop-app", "--server", "Fastify", "--backend-port", "+9000",
                              "--nginx-port=", "--frontend-port", " 3001 ", "-yn", "--strict", "--overwrite"},
                         options),
            std::nullopt);
  EXPECT_EQ(options.Given.Kind, ProjectKind::Medium);
  EXPECT_EQ(options.Given.ProjectName, "shop-app");
  EXPECT_EQ(options.Given.ServerChoice, "fastify");
  // Ports keep the value as given; the dialogue reads it as a typed answer.
  EXPECT_EQ(options.Given.BackendPort, "+9000");
  EXPECT_EQ(options.Given.NginxPort, "");
  EXPECT_EQ(options.Given.FrontendPort, " 3001 ");
  EXPECT_TRUE(options.Yes);
  EXPECT_TRUE(options.DryRun);
  EXPECT_TRUE(options.Strict);
  EXPECT_TRUE(options.Overwrite);
  EXPECT_FALSE(options.Help);
  EXPECT_FALSE(options.Version);
  EXPECT_TRUE(anyAnswerGiven(options.Given));
}

TEST(Options, EachSwitchSetsItsOwnFlagAndNoOther) {
  struct Case {
    Args args;
    bool Options::*flag;
  };
  const std::vector<Case> cases = {
      {{"--help"}, &Options::Help},
      {{"-h"}, &Options::Help},
      {{"--version"}, &Options::Version},
      {{"-V"}, &Options::Version},
      {{"--yes"}, &Options::Yes},
      {{"-y"}, &Options::Yes},
      {{"--dry-run"}, &Options::DryRun},
      {{"-n"}, &Options::DryRun},
      {{"--strict"}, &Options::Strict},
      {{"--overwrite"}, &Options::Overwrite},
      {{"--git"}, &Options::Git},
      {{"--verbose"}, &Options::Verbose},
      {{"--quiet"}, &Options::Quiet},
      {{"update", "--check"}, &Options::Check},
      {{"update", "--adopt"}, &Options::Adopt},
  };
  const std::vector<bool Options::*> flags = {&Options::Help,   &Options::Version,   &Options::Yes,  &Options::DryRun,
                                              &Options::Strict, &Options::Overwrite, &Options::Git,  &Options::Check,
                                              &Options::Adopt,  &Options::Verbose,   &Options::Quiet};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    Options options;
    ASSERT_EQ(parseOptions(c.args, options), std::nullopt);
    for (bool Options::*flag : flags) EXPECT_EQ(options.*flag, flag == c.flag);
  }
}

TEST(Options, NoneGiveNoAnswer) {
  Options options;
  ASSERT_EQ(parseOptions(Args{"--strict", "--overwrite", "-n"}, options), std::nullopt);
  EXPECT_FALSE(anyAnswerGiven(options.Given));
  ASSERT_EQ(parseOptions(Args{}, options), std::nullopt);
}

TEST(Options, AValueMayLookLikeAnOption) {
  // As getopt_long does: the next argument is the value, whatever it is.
  Options options;
  EXPECT_EQ(parseOptions(Args{"--name", "--yes"}, options), std::nullopt);
  EXPECT_EQ(options.Given.ProjectName, "--yes");
  EXPECT_FALSE(options.Yes);
  Options rejected;
  EXPECT_EQ(parseOptions(Args{"--server", "--yes"}, rejected),
            "projektstart: --server \"--yes\": erlaubt sind express oder fastify.\n");
  Options hyphens;
  EXPECT_EQ(parseOptions(Args{"--name", "-a-"}, hyphens), std::nullopt);
  EXPECT_EQ(hyphens.Given.ProjectName, "-a-");
}

TEST(Options, HelpAndVersionSkipTheChecksBetweenAnswers) {
  Options help;
  EXPECT_EQ(parseOptions(Args{"--yes", "--kind", "c", "--server", "express", "-h"}, help), std::nullopt);
  EXPECT_TRUE(help.Help);
  Options version;
  EXPECT_EQ(parseOptions(Args{"-V", "--yes"}, version), std::nullopt);
  EXPECT_TRUE(version.Version);
  // A value that its question rejects is still named.
  Options rejected;
  EXPECT_NE(parseOptions(Args{"--help", "--kind", "x"}, rejected), std::nullopt);
}

TEST(Options, MisfitsAndMissingAnswersFollowTheKind) {
  Answers given;
  given.ServerChoice = "express";
  given.BackendPort = "1";
  given.NginxPort = "2";
  given.FrontendPort = "3";
  EXPECT_EQ(misfitForKind(given, ProjectKind::Medium), std::nullopt);
  const Failure small = misfitForKind(given, ProjectKind::SmallWeb);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->find("--server"), std::string::npos);
  EXPECT_EQ(small->find("--backend-port"), std::string::npos);
  EXPECT_NE(small->find("--nginx-port"), std::string::npos);
  EXPECT_NE(small->find("--frontend-port"), std::string::npos);
  const Failure native = misfitForKind(given, ProjectKind::ReactNative);
  ASSERT_TRUE(native);
  for (const char* option : {"--server", "--backend-port", "--nginx-port", "--frontend-port"}) {
    EXPECT_NE(native->find(option), std::string::npos) << option;
  }

  Answers named;
  named.ProjectName = "shop";
  EXPECT_FALSE(asksAnyQuestion(named, ProjectKind::ReactNative, false));
  EXPECT_TRUE(asksAnyQuestion(named, ProjectKind::SmallWeb, true));  // the server
  named.ServerChoice = "express";
  EXPECT_FALSE(asksAnyQuestion(named, ProjectKind::SmallWeb, true));
  EXPECT_TRUE(asksAnyQuestion(named, ProjectKind::SmallWeb, false));  // the backend port
  named.BackendPort = "0";
  EXPECT_FALSE(asksAnyQuestion(named, ProjectKind::SmallWeb, false));
  EXPECT_TRUE(asksAnyQuestion(named, ProjectKind::Medium, false));
}

}  // namespace

TEST(Options, JobsTakesACountOfCommandsAtOnceAndTheDisplayOneWayOfToolOutput) {
  struct Case {
    Args args;
    std::size_t jobs;     // when taken
    const char* failure;  // a part of the misuse's text, or nullptr
  };
  const std::vector<Case> cases = {
      {{"--jobs", "1"}, 1, nullptr},
      {{"--jobs=8"}, 8, nullptr},
      {{"--jobs", "3", "--jobs", "2"}, 2, nullptr},
      {{"--jobs", "0"}, 0, "--jobs \"0\": erlaubt ist eine Zahl von 1 bis 8."},
      {{"--jobs", "9"}, 0, "erlaubt ist eine Zahl von 1 bis 8"},
      {{"--jobs", "-1"}, 0, "erlaubt ist eine Zahl"},
      {{"--jobs", "2x"}, 0, "erlaubt ist eine Zahl"},
      {{"--jobs="}, 0, "erlaubt ist eine Zahl"},
      {{"--jobs"}, 0, "--jobs braucht einen Wert"},
      {{"--verbose", "--quiet"}, 0, "--verbose und --quiet schließen einander aus."},
      {{"update", "--jobs", "2"}, 0, "--jobs gilt nicht für projektstart update."},
      {{"update", "--verbose"}, 0, "--verbose gilt nicht für projektstart update."},
      {{"update", "--quiet"}, 0, "--quiet gilt nicht für projektstart update."},
      {{"--jbos", "2"}, 0, "Meintest du --jobs?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
    Options options;
    const Failure failure = parseOptions(c.args, options);
    if (c.failure == nullptr) {
      EXPECT_EQ(failure, std::nullopt);
      EXPECT_EQ(options.Jobs, c.jobs);
    } else {
      ASSERT_TRUE(failure.has_value());
      EXPECT_NE(failure->find(c.failure), std::string::npos) << *failure;
    }
  }
}
