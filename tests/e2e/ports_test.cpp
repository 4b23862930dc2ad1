// The port questions through the whole program: defaults, typed ports, the
// probe against a port that is really in use, and the confirmation.

#include <gtest/gtest.h>

#include <vector>

#include "harness.h"

namespace e2e {
namespace {

// The tests compare transcripts byte for byte, so this text has to change together with the
// program's wording, line end included.
const std::string kConfirmRejected = "Ungültige Eingabe. Bitte gib 'j' oder 'n' ein.\n";

// The dialogue of a small project up to the backend port question, then
// `portAnswers`; the transcript after the first port prompt is returned, and
// the port the project got is read from its Dockerfile.
struct SmallRun {
  std::string afterFirstPrompt;
  std::string exposed;
  int exitStatus;
};

// The project folder lives only as long as this call, so the port is read from the Dockerfile here
// and the result holds plain strings.
SmallRun runSmall(const std::string& portAnswers) {
  TempDir dir;
  RunResult program = run(dir.path, "a\nshop-app\nexpress\n" + portAnswers);
  std::string head = kMenu + kNamePrompt + kServerPrompt + portPrompt("Backend", 8800);
  // EXPECT rather than ASSERT, because gtest's fatal checks work only in functions returning void;
  // after a mismatch the call goes on and still returns a result.
  EXPECT_EQ(program.out.substr(0, head.size()), head);
  SmallRun result;
  result.exitStatus = program.exitStatus;
  // Calling substr with a start beyond the end throws, so a transcript that stops early gives an
  // empty string and the caller's comparison fails instead.
  result.afterFirstPrompt = program.out.size() > head.size() ? program.out.substr(head.size()) : "";
  std::string dockerfile = readFile(dir.path + "/Dockerfile");
  auto at = dockerfile.find("EXPOSE ");
  // 7 is the length of "EXPOSE ". For "EXPOSE 8800\n" at position 0 the line ends at 11, and 11 -
  // 0 - 7 = 4 characters give "8800". Without such a line the field stays empty.
  if (at != std::string::npos) result.exposed = dockerfile.substr(at + 7, dockerfile.find('\n', at) - at - 7);
  return result;
}

TEST(Ports, EmptyOrBlankAnswerTakesTheDefaultWithoutProbing) {
  // The last answer is the UTF-8 form of a no-break space, which has to count as blank like the
  // ASCII ones.
  for (const char* answer : {"", "   ", "\t", "\xc2\xa0"}) {
    SmallRun run = runSmall(std::string(answer) + "\n");
    EXPECT_EQ(run.exposed, "8800") << '"' << answer << '"';
    EXPECT_EQ(run.afterFirstPrompt.substr(0, kSmallStart.size()), kSmallStart);
  }
}

TEST(Ports, TypedFreePortsAreReturnedAfterTheProbe) {
  struct Case {
    const char* answer;
    const char* port;
  };
  // The answer is normalised before it is written: blanks, a plus sign and a leading zero go, yet
  // a lone 0 stays. 8800 and 45123 must be free on the machine running the test, or the
  // confirmation appears where the start message is expected.
  const std::vector<Case> cases = {
      {" 8800 ", "8800"}, {"+8800", "8800"}, {"08800", "8800"}, {"0", "0"}, {"45123", "45123"}};
  for (const auto& c : cases) {
    SmallRun run = runSmall(std::string(c.answer) + "\n");
    EXPECT_EQ(run.exposed, c.port) << c.answer;
    EXPECT_EQ(run.afterFirstPrompt.substr(0, kSmallStart.size()), kSmallStart) << c.answer;
  }
}

TEST(Ports, NotANumberAsksAgainWithTheSameLabelAndDefault) {
  // The last answer has digits only but exceeds the largest signed 64-bit value,
  // 9223372036854775807, and is turned down like the malformed ones.
  for (const char* answer : {"80a", "8 800", "8800.0", "1_000", "+", "-", "0x50", "12345678901234567890"}) {
    // The first line end closes the bad answer; the second is an empty answer to the repeated
    // question, which is why the default 8800 is exposed.
    SmallRun run = runSmall(std::string(answer) + "\n\n");
    EXPECT_EQ(run.afterFirstPrompt.substr(0, kPortRejected.size() + portPrompt("Backend", 8800).size()),
              kPortRejected + portPrompt("Backend", 8800))
        << answer;
    EXPECT_EQ(run.exposed, "8800");
  }
}

TEST(Ports, APortInUseIsReportedAndKeptWithJ) {
  // Has to outlive the runs below, since the probe fails only while the port is held.
  HeldPort held;
  std::string port = std::to_string(held.port);
  for (const char* yes : {"j", "J", " j "}) {
    SmallRun run = runSmall(port + "\n" + yes + "\n");
    // A find result of 0 means the transcript starts with the expected text. That text must fit
    // into the 200 bytes cut out here, otherwise nothing is found.
    EXPECT_EQ(run.afterFirstPrompt.substr(0, 200).find(
                  concat("Port ", port, " ist bereits belegt.\n", kConfirm, kSmallStart)),
              0u)
        << yes;
    EXPECT_EQ(run.exposed, port);
  }
}

TEST(Ports, InvalidConfirmationRepeatsTheConfirmationOnly) {
  HeldPort held;
  std::string port = std::to_string(held.port);
  // Four answers are refused, the empty line among them, before j is taken: four rejections and
  // five confirmations, with the line about the port in use printed once.
  SmallRun run = runSmall(port + "\nja\nyes\nnein\n\nj\n");
  std::string taken = "Port " + port + " ist bereits belegt.\n";
  std::string expected = taken + kConfirm + kConfirmRejected + kConfirm + kConfirmRejected + kConfirm +
                         kConfirmRejected + kConfirm + kConfirmRejected + kConfirm + kSmallStart;
  EXPECT_EQ(run.afterFirstPrompt.substr(0, expected.size()), expected);
  EXPECT_EQ(run.exposed, port);
}

TEST(Ports, NAsksForThePortAgain) {
  HeldPort held;
  std::string port = std::to_string(held.port);
  // After n the empty line answers the port question, and the default offered is still 8800, not
  // the port typed before.
  SmallRun run = runSmall(port + "\nn\n\n");
  std::string expected =
      "Port " + port + " ist bereits belegt.\n" + kConfirm + portPrompt("Backend", 8800) + kSmallStart;
  EXPECT_EQ(run.afterFirstPrompt.substr(0, expected.size()), expected);
  EXPECT_EQ(run.exposed, "8800");
}

TEST(Ports, PortsOutsideTheRangeFailTheProbeAndCanBeKept) {
  // The nearest values on either side of 0 to 65535. Both parse as numbers, so the report is the
  // one for a port in use, and j carries them unchanged into the Dockerfile.
  for (const char* port : {"-1", "65536"}) {
    SmallRun run = runSmall(std::string(port) + "\nj\n");
    std::string expected = concat("Port ", port, " ist bereits belegt.\n", kConfirm, kSmallStart);
    EXPECT_EQ(run.afterFirstPrompt.substr(0, expected.size()), expected);
    EXPECT_EQ(run.exposed, port);
  }
}

TEST(Ports, ConfirmationAtTheEndOfInputStops) {
  HeldPort held;
  std::string port = std::to_string(held.port);
  TempDir dir;
  // No line follows the port, so the confirmation meets the end of input: it is rejected once,
  // then the run ends with status 1 instead of asking forever.
  RunResult result = run(dir.path, "a\nshop-app\nexpress\n" + port + "\n");
  EXPECT_EQ(result.exitStatus, 1);
  std::string tail = "Port " + port + " ist bereits belegt.\n" + kConfirm + kConfirmRejected + kNoMoreInput;
  // Fatal, because a shorter output would make the unsigned subtraction below wrap around and
  // substr throw.
  ASSERT_GE(result.out.size(), tail.size());
  EXPECT_EQ(result.out.substr(result.out.size() - tail.size()), tail);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

TEST(Ports, MediumAsksBackendNginxFrontendInOrderAndTheSamePortTwice) {
  TempDir dir;
  // The second 45124 passes as well: an answer is not compared with the earlier ones. The
  // different third port shows that the frontend gets the last answer.
  RunResult result = run(dir.path, "b\nshop-app\nfastify\n45124\n45124\n45125\n");
  ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
  std::string prompts = portPrompt("Backend", 8800) + portPrompt("nginx", 80) + portPrompt("Frontend", 3000);
  // The three prompts must stand directly next to each other, so a report or a repeated question
  // between them fails the test.
  EXPECT_NE(result.out.find(prompts + kMediumStart), std::string::npos);
  std::string dockerfile = readFile(dir.path + "/Dockerfile");
  EXPECT_NE(dockerfile.find("EXPOSE 45124"), std::string::npos);
  EXPECT_NE(dockerfile.find("listen 45124;"), std::string::npos);
  EXPECT_NE(readFile(dir.path + "/frontend/package.json").find("\"port\": 45125"), std::string::npos);
}

}  // namespace
}  // namespace e2e
