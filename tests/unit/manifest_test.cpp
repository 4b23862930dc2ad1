/*
 * Exercises the three edits that set the proxy, the start script and the port in a package.json,
 * each of which reads the file, changes one entry and writes the whole document back sorted and
 * indented. Tests put a manifest into the fixture's folder, run the edits and compare the file
 * with the expected bytes. A failing edit ends the process with status 2 and a panic message, so
 * those cases run in a death-test child; parent and child share the disk, which lets the parent
 * check what was left behind.
 */
#include "manifest.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "support.h"

namespace {

using testing::ExitedWithCode;

// create-react-app's manifest, shortened, on a single line.
constexpr const char* kExampleInput =
    R"({"scripts":{"start":"react-scripts start","build":"react-scripts build && echo done"},)"
    R"("name":"shop-frontend","files":["build","public"],"private":true,"config":{}})";

// What the three edits with ports 8800 and 3000 make of it.
constexpr const char* kExampleOutput =
    "{\n"
    "  \"config\": {},\n"
    "  \"files\": [\n"
    "    \"build\",\n"
    "    \"public\"\n"
    "  ],\n"
    "  \"name\": \"shop-frontend\",\n"
    "  \"port\": 3000,\n"
    "  \"private\": true,\n"
    "  \"proxy\": \"http://localhost:8800\",\n"
    "  \"scripts\": {\n"
    "    \"build\": \"react-scripts build \\u0026\\u0026 echo done\",\n"
    "    \"start\": \"BROWSER=None react-scripts start\"\n"
    "  }\n"
    "}";

// Each test gets a fresh project root holding an empty "frontend" folder.
class ManifestTest : public testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directory(frontend); }

  // A fatal assertion here leaves only this helper, not the test. The stream closes on return, so
  // the content is on disk before an edit or a death-test child opens the file.
  void writeManifest(const std::string& content) {
    std::ofstream out(manifest, std::ios::binary | std::ios::trunc);
    out << content;
    ASSERT_TRUE(out.good());
  }

  std::string readManifest() { return support::readFile(manifest); }

  std::set<std::string> frontendEntries() { return support::entriesIn(frontend); }

  // The three edits in the order the medium project makes them.
  void runAllEdits(std::int64_t backendPort = 8800, std::int64_t frontendPort = 3000) {
    // Each call starts from the file the previous one wrote. The second ends the process if
    // scripts is not an object, so the tests that call this supply one.
    modifyPackageJSONProxy(manifest, backendPort);
    modifyPackageJSONStartScript(manifest);
    modifyPackageJSONPort(manifest, frontendPort);
  }

  // For death-test children: the generator passes "frontend/package.json"
  // relative to the project root, and failure texts name the path in that form.
  void enterRoot() {
    // The working directory belongs to the whole process, so a call in the parent would affect
    // later tests. Abort ends the child by a signal, which ExitedWithCode(2) does not accept.
    if (::chdir(root.c_str()) != 0) std::abort();
  }

  // Members are initialized in the order of declaration and each path builds on the one before, so
  // scratch must stay first.
  support::ScratchDir scratch;
  std::string root = scratch.path;
  std::string frontend = root + "/frontend";
  std::string manifest = frontend + "/package.json";
};

TEST_F(ManifestTest, ExampleComesOutInFifteenLines) {
  writeManifest(kExampleInput);
  runAllEdits();
  std::string text = readManifest();
  EXPECT_EQ(text, kExampleOutput);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 14);
}

TEST_F(ManifestTest, AnyFormattingOfTheInputComesBackInTheWrittenForm) {
  const std::vector<const char*> inputs = {
      "{\n    \"name\": \"shop-frontend\",\n    \"private\": true,\n    \"files\": [\"build\", \"public\"],\n"
      "    \"config\": {\n    },\n    \"scripts\": {\n        \"build\": \"react-scripts build && echo done\"\n"
      "    }\n}\n",
      "{\r\n\t\"config\" : { } ,\r\n\t\"files\" : [ \"build\" ,\t\"public\" ] ,\r\n\t\"name\" : \"shop-frontend\",\r\n"
      "\t\"private\" : true ,\r\n\t\"scripts\" : { \"start\" : 1 , \"build\" : \"react-scripts build \\u0026& echo "
      "done\" }\r\n}"
      "\r\n",
  };
  for (const char* input : inputs) {
    SCOPED_TRACE(input);
    writeManifest(input);
    runAllEdits();
    EXPECT_EQ(readManifest(), kExampleOutput);
  }
}

// The edits do not form one transaction: the proxy is already on disk when the start-script edit
// fails, and it stays there. In a POSIX regular expression the dot also matches a line end, so .*
// reaches the operation's name on a later line.
TEST_F(ManifestTest, ManifestWithoutScriptsGetsTheProxyAndThenStops) {
  writeManifest(R"({"name":"x"})");
  modifyPackageJSONProxy(manifest, 8800);
  const std::string afterProxy = "{\n  \"name\": \"x\",\n  \"proxy\": \"http://localhost:8800\"\n}";
  EXPECT_EQ(readManifest(), afterProxy);

  EXPECT_EXIT(modifyPackageJSONStartScript(manifest), ExitedWithCode(2),
              "^panic: scripts not a valid object\n.*modifyPackageJSONStartScript");
  EXPECT_EQ(readManifest(), afterProxy);
}

TEST_F(ManifestTest, ScriptsThatIsNotAnObjectIsFatal) {
  for (const char* scripts : {"null", "[]", R"([{"start":"x"}])", "\"react-scripts start\"", "0", "true", "false"}) {
    SCOPED_TRACE(scripts);
    std::string content = std::string(R"({"name":"x","scripts":)") + scripts + "}";
    writeManifest(content);
    EXPECT_EXIT(modifyPackageJSONStartScript(manifest), ExitedWithCode(2), "^panic: scripts not a valid object\n");
    // The content is compared in its compact spelling, so even a mere reformatting before the
    // check on scripts would fail here.
    EXPECT_EQ(readManifest(), content);
  }
}

TEST_F(ManifestTest, EarlierEntriesOfAnyTypeAreReplaced) {
  for (const char* old : {"null", "[]", "[8800]", "{}", R"({"a":{"b":1}})", "\"http://localhost:1\"", "1.5", "true"}) {
    SCOPED_TRACE(old);
    writeManifest(support::concat(R"({"proxy":)", old, R"(,"port":)", old, R"(,"scripts":{"start":)", old,
                                  R"(,"test":"jest"}})"));
    runAllEdits();
    EXPECT_EQ(readManifest(),
              "{\n"
              "  \"port\": 3000,\n"
              "  \"proxy\": \"http://localhost:8800\",\n"
              "  \"scripts\": {\n"
              "    \"start\": \"BROWSER=None react-scripts start\",\n"
              "    \"test\": \"jest\"\n"
              "  }\n"
              "}");
  }
}

TEST_F(ManifestTest, PortsAreWrittenAsGivenAndEmptyScriptsGetStart) {
  struct Case {
    std::int64_t backend;
    std::int64_t frontend;
    const char* proxy;
    const char* port;
  };
  // No range is enforced on the ports. The largest keeps all its nineteen digits, which a double
  // could not represent; the proxy carries its port inside a text, the port entry is a bare
  // number.
  const std::vector<Case> cases = {
      {8800, 3000, "http://localhost:8800", "3000"},
      {-1, 0, "http://localhost:-1", "0"},
      {0, -3000, "http://localhost:0", "-3000"},
      {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
       "http://localhost:-9223372036854775808", "9223372036854775807"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.proxy);
    writeManifest(R"({"scripts":{}})");
    runAllEdits(c.backend, c.frontend);
    EXPECT_EQ(readManifest(), std::string("{\n  \"port\": ") + c.port + ",\n  \"proxy\": \"" + c.proxy +
                                  "\",\n  \"scripts\": {\n    \"start\": \"BROWSER=None react-scripts start\"\n  }\n}");
  }
}

// The later scripts object replaces the earlier one without merging, so the old start and test are
// gone before the edit adds its own start.
TEST_F(ManifestTest, DuplicateKeysComeBackOnceWithTheirLastValue) {
  writeManifest(R"({"scripts":{"start":"a","test":"old"},"name":"first","scripts":{"build":"b"},"name":"second"})");
  runAllEdits();
  EXPECT_EQ(readManifest(),
            "{\n"
            "  \"name\": \"second\",\n"
            "  \"port\": 3000,\n"
            "  \"proxy\": \"http://localhost:8800\",\n"
            "  \"scripts\": {\n"
            "    \"build\": \"b\",\n"
            "    \"start\": \"BROWSER=None react-scripts start\"\n"
            "  }\n"
            "}");
}

TEST_F(ManifestTest, NumbersAndTextsComeBackInTheirWrittenForm) {
  writeManifest(R"({"n":[1.0,1e3,12345678901234567890,1e21,1e-7,-0,0.5e-6],"scripts":{},)"
                R"("s":"<b>&amp;</b> \u2028\u2029 \u00e9 \/ \ud83d\ude00 \t"})");
  runAllEdits();
  EXPECT_EQ(readManifest(),
            "{\n"
            "  \"n\": [\n"
            "    1,\n"
            "    1000,\n"
            "    12345678901234567000,\n"
            "    1e+21,\n"
            "    1e-7,\n"
            "    -0,\n"
            "    5e-7\n"
            "  ],\n"
            "  \"port\": 3000,\n"
            "  \"proxy\": \"http://localhost:8800\",\n"
            "  \"s\": \"\\u003cb\\u003e\\u0026amp;\\u003c/b\\u003e \\u2028\\u2029 é / 😀 \\t\",\n"
            "  \"scripts\": {\n"
            "    \"start\": \"BROWSER=None react-scripts start\"\n"
            "  }\n"
            "}");
}

TEST_F(ManifestTest, RunningTheEditsAgainChangesNothing) {
  const std::vector<std::string> inputs = {
      kExampleInput,
      R"({"scripts":{"x":[{"b":[],"a":{}}]},"k":"\u0001\"\\\/<>&\u2029","\u00e9":-0.0,"n":[1e300,0.1,-5e-7,12345678901234567890]})",
      "{\"scripts\":{\"\xff\":\"\xe2\x82\"},\"big\":1e308,\"tiny\":4.9e-324,\"port\":\"x\",\"z\":1E21}",
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    writeManifest(input);
    runAllEdits();
    // The first run may alter much, such as turning stray bytes into replacement characters and
    // 4.9e-324 into 5e-324, the shortest form of the same double. The second must find nothing
    // left to change; start is set to a fixed text, so its prefix does not pile up.
    std::string once = readManifest();
    runAllEdits();
    EXPECT_EQ(readManifest(), once);
  }
}

TEST_F(ManifestTest, DecoderFailuresNameThePath) {
  // Offsets count bytes from zero: in the fifth text the object takes bytes 0 to 13, the space is
  // at 14 and x at 15. In the last, the number starts at 8, after the brace, six bytes of key and
  // the colon.
  const std::vector<std::pair<std::string, const char*>> cases = {
      {"", "unexpected end of input"},
      {"[{\"scripts\":{}}]", "top-level value must be an object, not array"},
      {"null", "top-level value must be an object, not null"},
      {"\xEF\xBB\xBF{\"scripts\":{}}", "byte-order mark not allowed at offset 0"},
      {"{\"scripts\":{}} x", "expected end of input at offset 15"},
      {"{\"port\":1e400}", "number beyond the range of a double at offset 8"},
  };
  for (const auto& [content, reason] : cases) {
    SCOPED_TRACE(reason);
    writeManifest(content);
    EXPECT_EXIT(
        {
          enterRoot();
          modifyPackageJSONProxy("frontend/package.json", 8800);
        },
        ExitedWithCode(2),
        std::string("^panic: frontend/package\\.json: [^\n]*") + reason + ".*modifyPackageJSONProxy");
    EXPECT_EQ(readManifest(), content);
  }
}

TEST_F(ManifestTest, MissingManifestIsFatalForEachEdit) {
  const std::vector<std::pair<const char*, std::function<void()>>> edits = {
      {"modifyPackageJSONProxy", [] { modifyPackageJSONProxy("frontend/package.json", 8800); }},
      {"modifyPackageJSONStartScript", [] { modifyPackageJSONStartScript("frontend/package.json"); }},
      {"modifyPackageJSONPort", [] { modifyPackageJSONPort("frontend/package.json", 3000); }},
  };
  for (const auto& [operation, edit] : edits) {
    SCOPED_TRACE(operation);
    // The edit runs in the child after enterRoot, so its relative path resolves there. The pattern
    // demands a reason on the same line as the path and the operation's name somewhere after that
    // line.
    EXPECT_EXIT(
        {
          enterRoot();
          edit();
        },
        ExitedWithCode(2), std::string("^panic: [^\n]*frontend/package\\.json: [^\n]+\n.*") + operation);
  }
  EXPECT_TRUE(frontendEntries().empty());
}

TEST_F(ManifestTest, FileKeepsItsPermissionBits) {
  for (mode_t mode : {0600, 0640, 0604, 0755}) {
    SCOPED_TRACE(mode);
    writeManifest(kExampleInput);
    // chmod sets the exact bits, whereas a mode given at creation passes through the umask. Every
    // mode here lets the owner read and write, which the edits and the next round's writeManifest
    // need.
    ASSERT_EQ(::chmod(manifest.c_str(), mode), 0);
    runAllEdits();
    struct stat status {};
    ASSERT_EQ(::stat(manifest.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode);
    EXPECT_EQ(readManifest(), kExampleOutput);
  }
}

TEST_F(ManifestTest, FailedWriteLeavesTheOldManifestWholeAndNoTemporaryFile) {
  // Larger than the limit below; the limit itself leaves room for the death
  // test's capture of standard error, which it also applies to.
  const std::string content = R"({"scripts":{},"description":")" + std::string(8192, 'x') + "\"}";
  writeManifest(content);
  // The limit is set in the child, so the parent and later tests keep theirs. getrlimit fills in
  // the hard limit first; left at zero, it would be below the new soft limit and setrlimit would
  // refuse the pair.
  EXPECT_EXIT(
      {
        enterRoot();
        // Writes past the limit fail with EFBIG instead of raising SIGXFSZ.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 4096;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::abort();
        modifyPackageJSONProxy("frontend/package.json", 8800);
      },
      ExitedWithCode(2), "^panic: write frontend/package\\.json: [^\n]+\n.*modifyPackageJSONProxy");
  // The write must fail without having touched the old text; truncating the manifest before
  // writing the new one would lose it.
  EXPECT_EQ(readManifest(), content);
  EXPECT_EQ(frontendEntries(), std::set<std::string>{"package.json"});
}

}  // namespace
