// The dialogue as a whole, from the lines on standard input to the choice
// that the program hands to a generator: which questions each option asks,
// the ports it leaves at 0, and giving up once the input has ended.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dialogue.h"
#include "support.h"

namespace {

using support::ScratchDir;

struct Outcome {
  std::optional<Choice> choice;
  std::string transcript;
};

Outcome dialogueOver(const std::string& input) {
  ScratchDir dir;
  const std::string path = dir / "stdin";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(input.data(), 1, input.size(), file);
  std::fclose(file);
  LineReader reader;
  reader.fd = ::open(path.c_str(), O_RDONLY);
  ::testing::internal::CaptureStdout();
  Outcome outcome;
  outcome.choice = runDialogue(reader);
  outcome.transcript = ::testing::internal::GetCapturedStdout();
  ::close(reader.fd);
  return outcome;
}

Choice choiceOf(const std::string& option, std::string dirName, std::string server, std::int64_t backend,
                std::int64_t nginx, std::int64_t frontend) {
  Choice choice;
  choice.Kind = option == "a" ? ProjectKind::SmallWeb : option == "b" ? ProjectKind::Medium : ProjectKind::ReactNative;
  choice.Settings.DirName = std::move(dirName);
  choice.Settings.ServerChoice = std::move(server);
  choice.Settings.BackendPort = backend;
  choice.Settings.NginxPort = nginx;
  choice.Settings.FrontendPort = frontend;
  return choice;
}

void expectSame(const Choice& got, const Choice& expected) {
  EXPECT_EQ(got.Kind, expected.Kind);
  EXPECT_EQ(got.Settings.DirName, expected.Settings.DirName);
  EXPECT_EQ(got.Settings.ServerChoice, expected.Settings.ServerChoice);
  EXPECT_EQ(got.Settings.BackendPort, expected.Settings.BackendPort);
  EXPECT_EQ(got.Settings.NginxPort, expected.Settings.NginxPort);
  EXPECT_EQ(got.Settings.FrontendPort, expected.Settings.FrontendPort);
  EXPECT_EQ(got.Settings.NginxProxyDefaultConf, "");
}

TEST(DialogueRun, EachOptionAsksItsQuestionsAndLeavesTheOtherPortsAtZero) {
  struct Case {
    std::string input;
    Choice expected;
  };
  const std::vector<Case> cases = {
      {"a\nshop-app\nexpress\n\n", choiceOf("a", "shop-app", "express", 8800, 0, 0)},
      {"b\n--a--b--\n FASTIFY \n\n\n\n", choiceOf("b", "a-b", "fastify", 8800, 80, 3000)},
      {"c\nshop-app\n", choiceOf("c", "shop-app", "", 0, 0, 0)},
      // Lines after the last question stay unread.
      {"c\nshop-app\nexpress\n8800\n", choiceOf("c", "shop-app", "", 0, 0, 0)},
      // A name of hyphens only is asked again for a web project; the React
      // Native app, which never uses the name, takes it.
      {"A\n---\nx-\nExpress\n", choiceOf("a", "x", "express", 8800, 0, 0)},
      {"b\n-\nx\nfastify\n\n\n\n", choiceOf("b", "x", "fastify", 8800, 80, 3000)},
      {"c\n---\n", choiceOf("c", "", "", 0, 0, 0)},
      // Ports outside the range fail the probe and may be kept.
      {"b\nshop\nexpress\n-5\nj\n70000\nj\n\n", choiceOf("b", "shop", "express", -5, 70000, 3000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Outcome outcome = dialogueOver(c.input);
    ASSERT_TRUE(outcome.choice.has_value()) << outcome.transcript;
    expectSame(*outcome.choice, c.expected);
  }
}

// The port question accepts the empty text, so a rejected last port answer
// is asked again, meets the end of the input and takes the default.
TEST(DialogueRun, ARejectedLastPortAnswerTakesTheDefault) {
  struct Case {
    std::string input;
    Choice expected;
  };
  const std::vector<Case> cases = {
      {"a\nshop\nexpress\n80a", choiceOf("a", "shop", "express", 8800, 0, 0)},
      {"b\nshop\nexpress\n\n\nabc", choiceOf("b", "shop", "express", 8800, 80, 3000)},
      {"b\nshop\nfastify\n\n0x50\n", choiceOf("b", "shop", "fastify", 8800, 80, 3000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Outcome outcome = dialogueOver(c.input);
    ASSERT_TRUE(outcome.choice.has_value()) << outcome.transcript;
    expectSame(*outcome.choice, c.expected);
    EXPECT_NE(outcome.transcript.find("Ungültiger Port. Bitte gib eine gültige Portnummer ein.\n"), std::string::npos);
  }
}

TEST(DialogueRun, GivesUpOnceARejectedAnswerMeetsTheEndOfInput) {
  struct Case {
    std::string input;
    std::string lastMessage;
  };
  const std::vector<Case> cases = {
      {"", "Ungültige Eingabe. Bitte wähle eine gültige Option.\n"},
      {"c\nShop", "Ungültiger Projektname. Bitte gib einen gültigen Namen ein.\n"},
      {"a\nshop\n", "Ungültige Serverwahl. Bitte wähle 'express' oder 'fastify'.\n"},
      {"a\nshop\nexpress\n-1\n", "Ungültige Eingabe. Bitte gib 'j' oder 'n' ein.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Outcome outcome = dialogueOver(c.input);
    EXPECT_FALSE(outcome.choice.has_value());
    ASSERT_GE(outcome.transcript.size(), c.lastMessage.size());
    EXPECT_EQ(outcome.transcript.substr(outcome.transcript.size() - c.lastMessage.size()), c.lastMessage)
        << "the rejected message is the last thing written; the caller writes the rest";
  }
}

}  // namespace
