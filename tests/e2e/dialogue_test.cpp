// The dialogue as a user meets it: every prompt and message byte for byte,
// the repeats after rejected answers and the stop at the end of input.

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <vector>

#include "harness.h"

namespace e2e {
namespace {

const std::vector<std::string> kReactNativeCommand = {
    "npx", "@react-native-community/cli", "init", "MyReactNativeApp", "--version", "0.87.1"};

TEST(Dialogue, ReactNativeAsksTheNameOnlyAndRunsOneCommand) {
  TempDir dir;
  RunResult result = run(dir.path, "c\nany-name\n");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, kMenu + kNamePrompt + kReactNativeStart);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(loggedCommands(dir.path), (std::vector<std::vector<std::string>>{kReactNativeCommand}));
  EXPECT_EQ(entriesIn(dir.path), std::set<std::string>{"MyReactNativeApp"})
      << "the program writes no file of its own beside the tool's app";
}

TEST(Dialogue, MenuAcceptsLowerCasedTrimmedAnswers) {
  for (const char* answer : {"c", "C", " c ", "\tc\r",
                             "\xc2\xa0"
                             "c"
                             "\xc2\xa0",
                             "\xe2\x80\x83"
                             "C"}) {
    TempDir dir;
    RunResult result = run(dir.path, std::string(answer) + "\nx\n");
    EXPECT_EQ(result.out, concat(kMenu, kNamePrompt, kReactNativeStart)) << '"' << answer << '"';
  }
}

TEST(Dialogue, RejectedMenuAnswerShowsTheWholeMenuAgain) {
  for (const char* answer : {"ab", "a)", "d", "1", "", "cc", "c c"}) {
    TempDir dir;
    RunResult result = run(dir.path, std::string(answer) + "\nc\nx\n");
    EXPECT_EQ(result.out, concat(kMenu, kMenuRejected, kMenu, kNamePrompt, kReactNativeStart)) << '"' << answer << '"';
    EXPECT_EQ(result.exitStatus, 0);
  }
}

TEST(Dialogue, RejectedNameRepeatsTheNamePromptOnly) {
  for (const char* name : {"Shop-App", "shop_app", "shop app", "shop.app", " shop-app", "shop-app ", "", "ä"}) {
    TempDir dir;
    RunResult result = run(dir.path, std::string("c\n") + name + "\nshop-app\n");
    EXPECT_EQ(result.out, concat(kMenu, kNamePrompt, kNameRejected, kNamePrompt, kReactNativeStart))
        << '"' << name << '"';
  }
}

// A name of hyphens only is the React Native app's, which never uses it; a
// web project's files need the name, so there it is asked again.
TEST(Dialogue, ANameOfHyphensOnlyIsTheReactNativeAppsAlone) {
  for (const char* name : {"---", "-"}) {
    SCOPED_TRACE(name);
    TempDir app;
    RunResult result = run(app.path, std::string("c\n") + name + "\n");
    EXPECT_EQ(result.out, concat(kMenu, kNamePrompt, kReactNativeStart));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(loggedCommands(app.path).size(), 1u);
    for (char option : {'a', 'b'}) {
      SCOPED_TRACE(option);
      TempDir dir;
      RunResult web = run(dir.path, std::string(1, option) + "\n" + name + "\n");
      EXPECT_EQ(web.out, concat(kMenu, kNamePrompt, kNameRejected, kNamePrompt, kNameRejected, kNoMoreInput));
      EXPECT_EQ(web.exitStatus, 1);
    }
  }
}

TEST(Dialogue, LinesMayEndInCarriageReturnAndLineFeed) {
  TempDir dir;
  RunResult result = run(dir.path, "c\r\nshop-app\r\n");
  EXPECT_EQ(result.out, kMenu + kNamePrompt + kReactNativeStart);
}

TEST(Dialogue, OverLongLineIsRejectedAndSkippedWhole) {
  TempDir dir;
  RunResult result = run(dir.path, std::string(70000, 'c') + "\nc\nshop-app\n");
  EXPECT_EQ(result.out, kMenu + kMenuRejected + kMenu + kNamePrompt + kReactNativeStart);
  EXPECT_EQ(result.exitStatus, 0);
}

TEST(Dialogue, ServerAnswerIsLowerCasedAndTrimmed) {
  struct Case {
    const char* answer;
    const char* installed;  // the framework the first install names
  };
  const std::vector<Case> cases = {{"express", "express"},
                                   {"Express", "express"},
                                   {" FASTIFY ", "fastify"},
                                   {"FASTİFY", "fastify"},
                                   {"\xc2\xa0"
                                    "fastify",
                                    "fastify"}};
  for (const auto& c : cases) {
    TempDir dir;
    RunResult result = run(dir.path, std::string("a\nshop-app\n") + c.answer + "\n\n");
    ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
    auto commands = loggedCommands(dir.path);
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[1].at(4), c.installed) << c.answer;
  }
}

TEST(Dialogue, RejectedServerRepeatsTheServerPromptOnly) {
  for (const char* answer : {"koa", "express.js", "", "e x p r e s s"}) {
    TempDir dir;
    RunResult result = run(dir.path, std::string("a\nshop-app\n") + answer + "\nexpress\n\n");
    std::string expected = concat(kMenu, kNamePrompt, kServerPrompt, kServerRejected, kServerPrompt,
                                  portPrompt("Backend", 8800), kSmallStart);
    EXPECT_EQ(result.out.substr(0, expected.size()), expected) << '"' << answer << '"';
  }
}

TEST(Dialogue, EndOfInputStopsAtTheFirstRejectedAnswer) {
  struct Case {
    const char* input;
    std::string transcript;
  };
  const std::string menu = kMenu;
  const std::vector<Case> cases = {
      {"", menu + kMenuRejected + kNoMoreInput},
      {"x", menu + kMenuRejected + kNoMoreInput},  // a last line without line feed, rejected
      {"c\n", menu + kNamePrompt + kNameRejected + kNoMoreInput},
      {"c\nShop", menu + kNamePrompt + kNameRejected + kNoMoreInput},
      {"a\nshop-app\n", menu + kNamePrompt + kServerPrompt + kServerRejected + kNoMoreInput},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // Asking again for ever would run into the time limit.
    RunResult result = run(dir.path, c.input, {.limit = std::chrono::seconds(5)});
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 1) << c.input;
    EXPECT_EQ(result.out, c.transcript) << c.input;
    EXPECT_TRUE(loggedCommands(dir.path).empty()) << "no command may run";
    EXPECT_TRUE(std::filesystem::is_empty(dir.path)) << "no file may be written";
  }
}

// A rejected port answer on the last, unterminated line is asked again; the
// empty text that the end of the input then gives takes the default, and
// the run goes on to its end.
TEST(Dialogue, ARejectedLastPortAnswerTakesTheDefaultAndTheRunCompletes) {
  struct Case {
    const char* input;
    std::string ports;  // the transcript of the port questions
    const char* inDockerfile;
  };
  const std::vector<Case> cases = {
      {"a\nshop\nexpress\n80a", portPrompt("Backend", 8800) + kPortRejected + portPrompt("Backend", 8800),
       "EXPOSE 8800"},
      {"b\nshop\nexpress\n\n\n80a",
       portPrompt("Backend", 8800) + portPrompt("nginx", 80) + portPrompt("Frontend", 3000) + kPortRejected +
           portPrompt("Frontend", 3000),
       "proxy_pass http://127.0.0.1:8800;"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    RunResult result = run(dir.path, c.input, {.limit = std::chrono::seconds(5)});
    SCOPED_TRACE(c.input);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
    EXPECT_EQ(result.out.find(concat(kMenu, kNamePrompt, kServerPrompt, c.ports, "Initialisiere ein ")), 0u)
        << result.out;
    EXPECT_NE(result.out.find("erfolgreich initialisiert.\n"), std::string::npos);
    EXPECT_NE(readFile(dir.path + "/Dockerfile").find(c.inDockerfile), std::string::npos);
  }
  TempDir dir;
  ASSERT_EQ(run(dir.path, "b\nshop\nexpress\n\n\n80a").exitStatus, 0);
  EXPECT_EQ(readFile(dir.path + "/frontend/.env.development"), "PORT=3000\n");
}

TEST(Dialogue, EmptyPortAnswersAtTheEndOfInputTakeTheDefaults) {
  TempDir dir;
  RunResult result = run(dir.path, "a\nshop-app\nexpress");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_NE(readFile(dir.path + "/Dockerfile").find("EXPOSE 8800"), std::string::npos);
}

TEST(Dialogue, SixLinesAtOnceGiveTheMediumProjectWithDefaultPorts) {
  TempDir dir;
  RunResult result = run(dir.path, "b\nshop-app\nexpress\n\n\n\n");
  ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
  EXPECT_EQ(result.out.substr(0, kMenu.size()), kMenu);
  EXPECT_NE(result.out.find(portPrompt("Backend", 8800) + portPrompt("nginx", 80) + portPrompt("Frontend", 3000) +
                            kMediumStart),
            std::string::npos);
  std::string dockerfile = readFile(dir.path + "/Dockerfile");
  EXPECT_NE(dockerfile.find("EXPOSE 80"), std::string::npos);
  EXPECT_NE(dockerfile.find("proxy_pass http://127.0.0.1:8800;"), std::string::npos);
  std::string manifest = readFile(dir.path + "/frontend/package.json");
  EXPECT_NE(manifest.find("\"port\": 3000"), std::string::npos);
  EXPECT_NE(manifest.find("\"proxy\": \"http://localhost:8800\""), std::string::npos);
}

}  // namespace
}  // namespace e2e
