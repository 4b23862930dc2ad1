// Limits the program runs under:
//   ShellLimits  a file-size limit set by a shell's ulimit
//   MemoryLimit  an address-space limit too small for the manifest
// Shared fixtures are in faults.h.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "faults.h"

namespace e2e {
namespace {

// ---------------------------------------------------------- a shell's limits

// The limit that a shell's ulimit sets, with SIGXFSZ at its default: a write
// past it fails as a write, with the file's line and the run going on, or
// with the fatal failure. bash counts the limit in units of 1024 bytes.
TEST(ShellLimits, AFileSizeLimitIsAWriteFailure) {
  struct Case {
    char option;
    bool dockerfileLinked;  // an earlier Dockerfile with a second name: written in place
    int exitStatus;
    std::string tail;  // of standard output (ROOT for the project folder) or, for status 2, the start of stderr
  };
  const std::vector<Case> cases = {
      {'a', false, 0,
       "Error writing tasks.json: write ROOT/.vscode/tasks.json: File too large\n"
       "Error writing launch.json: write ROOT/.vscode/launch.json: File too large\n" +
           kSmallDone},
      {'b', false, 2, "panic: write Dockerfile: File too large\n"},
      {'b', true, 2, "panic: write Dockerfile: File too large\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.option) + (c.dockerfileLinked ? " linked Dockerfile" : ""));
    TempDir dir;
    const std::string root = fs::canonical(dir.path).string();
    if (c.dockerfileLinked) {
      writeFile(root + "/Dockerfile", "FROM old\n");
      ASSERT_EQ(::link((root + "/Dockerfile").c_str(), (root + "/Dockerfile.kept").c_str()), 0);
    }
    RunSetup setup;
    setup.env = {{"PATH", noTools(dir)}};
    setup.shellFirst = "ulimit -f 1 || exit 99";
    RunResult result = run(root, answers(c.option), setup);
    EXPECT_EQ(result.endSignal, 0) << ::strsignal(result.endSignal);
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
    std::string tail = c.tail;
    for (auto at = tail.find("ROOT"); at != std::string::npos; at = tail.find("ROOT")) tail.replace(at, 4, root);
    if (c.exitStatus == 0) {
      EXPECT_TRUE(endsWith(result.out, tail)) << result.out;
    } else {
      EXPECT_TRUE(startsWith(result.err, tail)) << result.err;
      EXPECT_EQ(result.out.find("erfolgreich"), std::string::npos);
    }
    if (c.dockerfileLinked) {
      EXPECT_EQ(readFile(root + "/Dockerfile"), "FROM old\n");
      EXPECT_EQ(readFile(root + "/Dockerfile.kept"), "FROM old\n");
    } else if (c.option == 'b') {
      EXPECT_FALSE(exists(root + "/Dockerfile")) << "no file cut at the limit";
    } else {
      EXPECT_TRUE(fs::is_empty(root + "/.vscode")) << "no file cut at the limit";
    }
    EXPECT_EQ(strayFilesUnder(root), std::vector<std::string>{});
  }
}

// --------------------------------------------------------- a limit on memory

// A manifest too large for the memory the program may use ends the run with
// the fatal failure, and leaves it untouched.
TEST(MemoryLimit, AManifestTooLargeForMemoryIsTheFatalFailure) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's shadow memory does not fit an address-space limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the address sanitizer's shadow memory does not fit an address-space limit";
#endif
#endif
  TempDir dir;
  fs::create_directories(dir.path + "/frontend");
  std::string manifest = R"({"scripts":{},"many":[[])";
  for (int k = 1; k < 3000000; ++k) manifest += ",[]";
  manifest += "]}";
  writeFile(dir.path + "/frontend/package.json", manifest);
  RunSetup setup;
  setup.env = {{"PATH", noTools(dir)}};
  setup.addressSpaceLimit = rlim_t{128} << 20;  // enough for the program, not for the document
  // Reading the document takes most of a second here, but far longer on a
  // busy machine with two cores: the limit is on memory, not on time.
  setup.limit = std::chrono::seconds(120);
  RunResult result = run(dir.path, answers('b'), setup);
  EXPECT_EQ(result.endSignal, 0) << ::strsignal(result.endSignal);
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_TRUE(startsWith(result.err,
                         "panic: frontend/package.json: Cannot allocate memory\n\n"
                         "stopped in modifyPackageJSONProxy\n"))
      << result.err;
  EXPECT_TRUE(isRegularFile(dir.path + "/Dockerfile")) << "the program got as far as the manifest";
  EXPECT_TRUE(readFile(dir.path + "/frontend/package.json") == manifest) << "the manifest is untouched";
  EXPECT_TRUE(noTemporaryFileIn(dir.path + "/frontend"));
}

}  // namespace
}  // namespace e2e
