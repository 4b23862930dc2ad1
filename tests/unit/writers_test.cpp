// The four writers: what the three "where missing" create, leave alone and
// report, and how replaceFileFromTemplate replaces a file or stops.

#include "writers.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

#include "config.h"
#include "sample.h"
#include "support.h"

#if defined(PROJEKTSTART_WRAPPED_CALLS)
namespace {
// Runs once at the next link of the program, with which a finished new file
// gets its name.
std::function<void()> atNextLink;
}  // namespace

// NOLINTBEGIN(bugprone-reserved-identifier,readability-identifier-naming): the names the linker's --wrap gives
extern "C" int __real_link(const char* from, const char* to);
extern "C" int __wrap_link(const char* from, const char* to) {
  if (atNextLink) std::exchange(atNextLink, nullptr)();
  return __real_link(from, to);
}
// NOLINTEND(bugprone-reserved-identifier,readability-identifier-naming)
#endif

namespace {

using support::entriesIn;
using support::isSymlink;
using support::modeOf;
using support::readFile;
using support::ScratchDir;

namespace fs = std::filesystem;

void writeText(const std::string& path, std::string_view text, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << text;
  ::chmod(path.c_str(), mode);
}

// Sets the file-creation mask for one test and puts the old one back.
struct UmaskScope {
  mode_t old;
  explicit UmaskScope(mode_t mask) : old(::umask(mask)) {}
  ~UmaskScope() { ::umask(old); }
};

// A regular expression matching `text` literally (for death-test patterns).
std::string literalPattern(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// Runs `body` in a child process as a user who is not root (nobody, 65534,
// when the tests run as root, since root passes every permission check) and
// returns the child's exit status; 0 means `body` returned true.
int runUnprivileged(const std::function<bool()>& body) {
  pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    }
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// ------------------------------------------------------ the writers where missing

TEST(WritersWhereMissing, CreateWhatIsMissingWithTheirPermissionBits) {
  struct Case {
    mode_t mask;
    mode_t dir, file, templateFile;
  };
  const std::vector<Case> cases = {{0, 0755, 0644, 0666}, {027, 0750, 0640, 0640}};
  for (const Case& c : cases) {
    ScratchDir dir;
    UmaskScope mask(c.mask);
    const WorkspacePorts ports{.FrontendPort = 3000, .BackendPort = 8800};
    ASSERT_EQ(makeFolderWhereMissing(dir / "made"), std::nullopt);
    ASSERT_EQ(writeFileWhereMissing(dir / "plain", "text\n"), std::nullopt);
    ASSERT_EQ(writeTemplateFileWhereMissing(dir / "rendered", "port {{.BackendPort}}\n", templateFields(ports)),
              std::nullopt);
    EXPECT_EQ(modeOf(dir / "made"), c.dir);
    EXPECT_TRUE(fs::is_directory(dir / "made"));
    EXPECT_EQ(modeOf(dir / "plain"), c.file);
    EXPECT_EQ(readFile(dir / "plain"), "text\n");
    EXPECT_EQ(modeOf(dir / "rendered"), c.templateFile);
    EXPECT_EQ(readFile(dir / "rendered"), "port 8800\n");
  }
}

TEST(WritersWhereMissing, CreateDirectoryMakesEveryMissingParent) {
  ScratchDir dir;
  UmaskScope mask(0);
  ASSERT_EQ(::mkdir((dir / "a").c_str(), 0700), 0);
  ASSERT_EQ(makeFolderWhereMissing(dir / "a/b/c"), std::nullopt);
  EXPECT_EQ(modeOf(dir / "a"), 0700u);
  EXPECT_EQ(modeOf(dir / "a/b"), 0755u);
  EXPECT_EQ(modeOf(dir / "a/b/c"), 0755u);
}

// Whatever the status query does not call missing is left alone: success,
// nothing created, nothing parsed.
TEST(WritersWhereMissing, LeaveEveryPresentPathAlone) {
  const WorkspacePorts ports{.FrontendPort = 3000, .BackendPort = 8800};
  const auto fields = templateFields(ports);
  using Step = std::function<bool(const ScratchDir&)>;
  struct Case {
    const char* what;
    const char* path;
    Step prepare;
    Step unchanged;
  };
  const std::vector<Case> cases = {
      {"a file with content", "target",
       [](const ScratchDir& d) {
         writeText(d / "target", "keep me\n", 0600);
         return true;
       },
       [](const ScratchDir& d) { return readFile(d / "target") == "keep me\n" && modeOf(d / "target") == 0600; }},
      {"an empty file", "target",
       [](const ScratchDir& d) {
         writeText(d / "target", "", 0600);
         return true;
       },
       [](const ScratchDir& d) { return fs::is_regular_file(d / "target") && readFile(d / "target").empty(); }},
      {"a directory", "target", [](const ScratchDir& d) { return ::mkdir((d / "target").c_str(), 0700) == 0; },
       [](const ScratchDir& d) { return fs::is_directory(d / "target") && entriesIn(d / "target").size() == 0; }},
      {"a path below a regular file", ".vscode/tasks.json",
       [](const ScratchDir& d) {
         writeText(d / ".vscode", "", 0600);
         return true;
       },
       [](const ScratchDir& d) { return fs::is_regular_file(d / ".vscode") && readFile(d / ".vscode").empty(); }},
  };
  for (const Case& c : cases) {
    for (int writer = 0; writer < 3; ++writer) {
      ScratchDir dir;
      ASSERT_TRUE(c.prepare(dir));
      const std::string path = dir / c.path;
      Failure failure;
      switch (writer) {
        case 0:
          failure = makeFolderWhereMissing(path);
          break;
        case 1:
          failure = writeFileWhereMissing(path, "new\n");
          break;
        // Not even parsed: the text would be a parse failure.
        default:
          failure = writeTemplateFileWhereMissing(path, "{{.BackendPort}} {{ unclosed", fields);
          break;
      }
      EXPECT_EQ(failure, std::nullopt) << c.what << ", writer " << writer;
      EXPECT_TRUE(c.unchanged(dir)) << c.what << ", writer " << writer;
      EXPECT_EQ(entriesIn(dir.path).size(), 1u) << c.what << ", writer " << writer;
    }
  }
}

// A directory that may not be searched hides what is in it: the query fails
// with EACCES, which counts as present. Root searches everything, so the
// writers run as another user.
TEST(WritersWhereMissing, TreatAPathTheyMayNotSearchAsPresent) {
  ScratchDir dir;
  ASSERT_EQ(::chmod(dir.path.c_str(), 0755), 0);
  const std::string locked = dir / "locked";
  ASSERT_EQ(::mkdir(locked.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(locked.c_str(), 0666), 0);  // writable, not searchable
  int status = runUnprivileged([&] {
    const WorkspacePorts ports{};
    return makeFolderWhereMissing(locked + "/d") == std::nullopt &&
           writeFileWhereMissing(locked + "/f", "x") == std::nullopt &&
           writeTemplateFileWhereMissing(locked + "/t", "x", templateFields(ports)) == std::nullopt;
  });
  ::chmod(locked.c_str(), 0755);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(entriesIn(locked).size(), 0u);
}

TEST(WritersWhereMissing, FileWritersWriteThroughADanglingLink) {
  const WorkspacePorts ports{.FrontendPort = 3000, .BackendPort = 8800};
  for (int writer = 0; writer < 2; ++writer) {
    ScratchDir dir;
    UmaskScope mask(0);
    ASSERT_EQ(::symlink("real.json", (dir / "link.json").c_str()), 0);
    Failure failure =
        writer == 0 ? writeFileWhereMissing(dir / "link.json", "whole\n")
                    : writeTemplateFileWhereMissing(dir / "link.json", "{{.FrontendPort}}\n", templateFields(ports));
    ASSERT_EQ(failure, std::nullopt);
    EXPECT_TRUE(isSymlink(dir / "link.json"));
    EXPECT_EQ(readFile(dir / "real.json"), writer == 0 ? "whole\n" : "3000\n");
    EXPECT_EQ(modeOf(dir / "real.json"), writer == 0 ? 0644u : 0666u);
  }
}

TEST(WritersWhereMissing, ReportWhatTheyCannotCreate) {
  ScratchDir dir;
  const WorkspacePorts ports{};
  ASSERT_EQ(::symlink("missing/real.json", (dir / "link.json").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", (dir / "dirlink").c_str()), 0);
  EXPECT_EQ(writeFileWhereMissing(dir / "link.json", "x"), "open " + dir / "link.json" + ": No such file or directory");
  EXPECT_EQ(writeTemplateFileWhereMissing(dir / "link.json", "x", templateFields(ports)),
            "open " + dir / "link.json" + ": No such file or directory");
  EXPECT_EQ(writeFileWhereMissing(dir / "no/such/file", "x"),
            "open " + dir / "no/such/file" + ": No such file or directory");
  // The name of a dangling link exists, so no directory can be made there.
  EXPECT_EQ(makeFolderWhereMissing(dir / "dirlink"), "mkdir " + dir / "dirlink" + ": File exists");
  EXPECT_FALSE(fs::exists(dir / "missing"));
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

TEST(WritersWhereMissing, TemplateWriterCreatesNoFileOnAParseFailure) {
  ScratchDir dir;
  const WorkspacePorts ports{};
  EXPECT_EQ(writeTemplateFileWhereMissing(dir / "tasks.json", "{\n\t{{.BackendPort\n}", templateFields(ports)),
            "template: template:2:2: unclosed action");
  EXPECT_FALSE(fs::exists(dir / "tasks.json"));
}

// A render failure midway leaves no file, so a later call writes it whole.
TEST(WritersWhereMissing, TemplateWriterLeavesNothingAfterARenderFailure) {
  ScratchDir dir;
  const WorkspacePorts ports{.FrontendPort = 3000, .BackendPort = 8800};
  const std::string path = dir / "launch.json";
  EXPECT_EQ(
      writeTemplateFileWhereMissing(path, "port {{.BackendPort}},\n\turl {{.Url}} and more", templateFields(ports)),
      "template: template:2:6: no field \"Url\" in data");
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::is_empty(dir.path)) << "no temporary file is left";
  EXPECT_EQ(writeTemplateFileWhereMissing(path, "complete {{.FrontendPort}}", templateFields(ports)), std::nullopt);
  EXPECT_EQ(readFile(path), "complete 3000");
}

// ------------------------------------------------------ replaceFileFromTemplate

TEST(WritersReplace, WritesANewFileWith0644) {
  ScratchDir dir;
  UmaskScope mask(0);
  const Config config = support::sampleConfig();
  replaceFileFromTemplate(dir / "Dockerfile", "EXPOSE {{.BackendPort}}", templateFields(config));
  EXPECT_EQ(readFile(dir / "Dockerfile"), "EXPOSE 8800");
  EXPECT_EQ(modeOf(dir / "Dockerfile"), 0644u);
}

TEST(WritersReplace, ReplacesAnExistingFileWholeAndKeepsItsPermissionBits) {
  ScratchDir dir;
  UmaskScope mask(0);
  const Config config = support::sampleConfig();
  for (mode_t mode : {0600u, 0751u}) {
    writeText(dir / "index.ts", std::string(5000, 'x'), mode);
    replaceFileFromTemplate(dir / "index.ts", "const Port = {{.BackendPort}};", templateFields(config));
    EXPECT_EQ(readFile(dir / "index.ts"), "const Port = 8800;");
    EXPECT_EQ(modeOf(dir / "index.ts"), mode);
  }
  EXPECT_EQ(entriesIn(dir.path).size(), 1u);  // no temporary file left
}

TEST(WritersReplace, ReplacesTheFileALinkPointsTo) {
  ScratchDir dir;
  const Config config = support::sampleConfig();
  writeText(dir / "real.yml", "old", 0640);
  ASSERT_EQ(::symlink("real.yml", (dir / "docker-compose.yml").c_str()), 0);
  replaceFileFromTemplate(dir / "docker-compose.yml", "{{.DirName}}", templateFields(config));
  EXPECT_TRUE(isSymlink(dir / "docker-compose.yml"));
  EXPECT_EQ(readFile(dir / "real.yml"), "shop-app");
  EXPECT_EQ(modeOf(dir / "real.yml"), 0640u);
}

// The death tests fork at the statement, so the child works on this test's
// folder and the parent can look at what it left.
TEST(WritersReplace, AnEngineFailureIsFatalAndLeavesTheTargetUntouched) {
  GTEST_FLAG_SET(death_test_style, "fast");
  ScratchDir dir;
  const Config config = support::sampleConfig();
  const std::string target = dir / "tsconfig.json";
  struct Case {
    std::string_view text;
    std::string pattern;
  };
  // The trace names the operation as it always has.
  const std::string trace = literalPattern("\n\nstopped in generateFileFromTemplate\n\tcalled from ");
  const std::vector<Case> cases = {
      {"before {{.Missing}} after",
       "^panic: " + literalPattern("template: :1:8: no field \"Missing\" in data") + trace},
      {"{\n\t{{.BackendPort", "^panic: " + literalPattern("template: :2:2: unclosed action") + trace},
  };
  for (const Case& c : cases) {
    writeText(target, "old content\n", 0600);
    EXPECT_EXIT(replaceFileFromTemplate(target, c.text, templateFields(config)), ::testing::ExitedWithCode(2),
                c.pattern);
    EXPECT_EQ(readFile(target), "old content\n");
    EXPECT_EQ(modeOf(target), 0600u);
    EXPECT_EQ(entriesIn(dir.path).size(), 1u);
  }
}

TEST(WritersReplace, AFileSystemFailureIsFatalAndNamesThePath) {
  GTEST_FLAG_SET(death_test_style, "fast");
  ScratchDir dir;
  const Config config = support::sampleConfig();
  const std::string inMissingDir = dir / "backend/src/index.ts";
  EXPECT_EXIT(replaceFileFromTemplate(inMissingDir, "x", templateFields(config)), ::testing::ExitedWithCode(2),
              "^panic: " + literalPattern("open " + inMissingDir + ": No such file or directory"));
  EXPECT_FALSE(fs::exists(dir / "backend"));

  ASSERT_EQ(::mkdir((dir / "Dockerfile").c_str(), 0755), 0);
  EXPECT_EXIT(replaceFileFromTemplate(dir / "Dockerfile", "x", templateFields(config)), ::testing::ExitedWithCode(2),
              "^panic: .*" + literalPattern(dir / "Dockerfile"));
  EXPECT_EQ(entriesIn(dir / "Dockerfile").size(), 0u);
}

// Where something is at the path before the write, or appears under it by the
// time the file is whole, the writers keep it and say so.
TEST(WritersWhereMissing, TellWhetherTheyKeptWhatIsThere) {
  struct Case {
    std::string what;
    bool before;
    bool duringTheWrite;
  };
  const std::vector<Case> cases = {
    {"nothing there", false, false},
    {"a file there before", true, false},
#if defined(PROJEKTSTART_WRAPPED_CALLS)
    {"a file planted during the write", false, true},
#endif
  };
  const std::array<TemplateField, 0> noFields{};
  for (const Case& c : cases) {
    for (bool fromTemplate : {false, true}) {
      SCOPED_TRACE(c.what + (fromTemplate ? ", from a template" : ""));
      ScratchDir dir;
      const std::string path = dir.path + "/file";
      if (c.before) writeText(path, "theirs");
#if defined(PROJEKTSTART_WRAPPED_CALLS)
      if (c.duringTheWrite) atNextLink = [&] { writeText(path, "theirs"); };
#endif
      bool kept = !(c.before || c.duringTheWrite);
      const Failure failure = fromTemplate ? writeTemplateFileWhereMissing(path, "ours", noFields, &kept)
                                           : writeFileWhereMissing(path, "ours", &kept);
      EXPECT_EQ(failure, std::nullopt);
      EXPECT_EQ(kept, c.before || c.duringTheWrite);
      EXPECT_EQ(readFile(path), kept ? "theirs" : "ours");
      EXPECT_EQ(entriesIn(dir.path), std::set<std::string>{"file"});
    }
  }
}

}  // namespace
