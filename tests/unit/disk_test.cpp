#include "disk.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "support.h"

namespace {

using support::entriesIn;
using support::modeOf;
using support::readFile;
using support::ScratchDir;

TEST(DiskCleanPath, FoldsPathsLexically) {
  struct Case {
    const char* in;
    const char* out;
  };
  const std::vector<Case> cases = {
      {"./frontend/package.json", "frontend/package.json"},
      {"/a//b/./c/", "/a/b/c"},
      {"a/../b", "b"},
      {"../a", "../a"},
      {"/../a", "/a"},
      {"", "."},
      {".", "."},
      {"a/..", "."},
  };
  for (const auto& c : cases) EXPECT_EQ(cleanPath(c.in), c.out) << c.in;
  EXPECT_EQ(joinPath("/home/x", ".vscode"), "/home/x/.vscode");
  EXPECT_EQ(joinPath("./frontend", "package.json"), "frontend/package.json");
}

TEST(DiskMakeDirectories, MakesMissingParentsWithTheirMode) {
  ScratchDir dir;
  mode_t old = ::umask(0);
  std::filesystem::create_directory(dir / "a");
  EXPECT_EQ(makeDirectories(dir / "a/b/c"), std::nullopt);
  EXPECT_EQ(modeOf(dir / "a/b"), 0755u);
  EXPECT_EQ(modeOf(dir / "a/b/c"), 0755u);
  EXPECT_EQ(makeDirectories(dir / "a/b/c"), std::nullopt) << "an existing directory is no failure";
  ::umask(old);
}

TEST(DiskMakeDirectories, NamesTheComponentThatIsNoDirectory) {
  ScratchDir dir;
  std::string previous = std::filesystem::current_path().string();
  ASSERT_EQ(::chdir(dir.path.c_str()), 0);
  std::ofstream("backend") << "x";
  EXPECT_EQ(makeDirectories("backend/src/static"), "mkdir backend: Not a directory");
  ASSERT_EQ(::chdir(previous.c_str()), 0);
}

TEST(DiskReplaceFileWhole, ReplacesContentAndKeepsPermissionBits) {
  ScratchDir dir;
  std::string path = dir / "file";
  std::ofstream(path) << "old content that is longer";
  ::chmod(path.c_str(), 0600);
  EXPECT_EQ(replaceFileWhole(path, "new"), std::nullopt);
  EXPECT_EQ(readFile(path), "new");
  EXPECT_EQ(modeOf(path), 0600u);
  EXPECT_EQ(entriesIn(dir.path).size(), 1u);
}

TEST(DiskReplaceFileWhole, NewFileGets0644LessTheMask) {
  ScratchDir dir;
  mode_t old = ::umask(022);
  EXPECT_EQ(replaceFileWhole(dir / "new", "x"), std::nullopt);
  ::umask(0);
  EXPECT_EQ(replaceFileWhole(dir / "new0", "x"), std::nullopt);
  ::umask(old);
  EXPECT_EQ(modeOf(dir / "new"), 0644u);
  EXPECT_EQ(modeOf(dir / "new0"), 0644u);
}

TEST(DiskReplaceFileWhole, ReplacesTheFileALinkPointsTo) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "real");
  std::ofstream(dir / "real/target") << "old";
  std::filesystem::create_symlink("real/target", dir / "link");
  std::filesystem::create_symlink("real/missing", dir / "dangling");
  EXPECT_EQ(replaceFileWhole(dir / "link", "new"), std::nullopt);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));
  EXPECT_EQ(readFile(dir / "real/target"), "new");
  EXPECT_EQ(replaceFileWhole(dir / "dangling", "made"), std::nullopt);
  EXPECT_EQ(readFile(dir / "real/missing"), "made");
}

TEST(DiskReplaceFileWhole, FailuresLeaveTheOldFileWholeAndNoTemporaryFile) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "Dockerfile");
  EXPECT_EQ(replaceFileWhole(dir / "Dockerfile", "x"), "open " + dir / "Dockerfile" + ": Is a directory");
  EXPECT_EQ(replaceFileWhole(dir / "missing/file", "x"),
            "open " + dir / "missing/file" + ": No such file or directory");

  // A file-size limit stands in for a full disk.
  std::string path = dir / "package.json";
  std::ofstream(path) << "{\"old\": true}";
  auto writeBeyondTheLimit = [&] {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 4;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    Failure failure = replaceFileWhole(path, std::string(100, 'x'));
    std::_Exit(failure && failure->find("write " + path + ": File too large") == 0 ? 7 : 1);
  };
  EXPECT_EXIT(writeBeyondTheLimit(), ::testing::ExitedWithCode(7), "");
  EXPECT_EQ(readFile(path), "{\"old\": true}");
  EXPECT_EQ(entriesIn(dir.path).size(), 2u) << "only Dockerfile and package.json";
}

TEST(DiskIsMissing, OnlyNoSuchFileCountsAsMissing) {
  ScratchDir dir;
  std::ofstream(dir / "file") << "";
  std::filesystem::create_symlink("nowhere", dir / "dangling");
  EXPECT_TRUE(isMissing(dir / "absent"));
  EXPECT_TRUE(isMissing(dir / "absent/below"));
  EXPECT_TRUE(isMissing(dir / "dangling"));
  EXPECT_FALSE(isMissing(dir / "file"));
  EXPECT_FALSE(isMissing(dir / "file/below")) << "ENOTDIR counts as present";
  EXPECT_FALSE(isMissing(dir.path));
}

}  // namespace

namespace {

// A file that appears under the final name while the new one is written is
// kept: the new file is dropped, which is no failure, and leaves nothing.
TEST(DiskNewFile, AFileThatAppearedMeanwhileIsKept) {
  ScratchDir dir;
  NewFile file;
  ASSERT_EQ(openNewFile(dir / "tasks.json", 0644, file), std::nullopt);
  ASSERT_EQ(writeAllBytes(file.fd, "new", dir / "tasks.json"), std::nullopt);
  std::ofstream(dir / "tasks.json") << "theirs";
  EXPECT_EQ(publishNewFile(file, dir / "tasks.json"), std::nullopt);
  EXPECT_EQ(readFile(dir / "tasks.json"), "theirs");
  EXPECT_EQ(entriesIn(dir.path).size(), 1u);
}

TEST(DiskNewFile, IsPublishedWholeWithItsModeAndAbandonedWithoutATrace) {
  ScratchDir dir;
  mode_t old = ::umask(022);
  NewFile file;
  ASSERT_EQ(openNewFile(dir / "launch.json", 0666, file), std::nullopt);
  ASSERT_EQ(writeAllBytes(file.fd, "whole", dir / "launch.json"), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(dir / "launch.json")) << "nothing under the final name before it is done";
  EXPECT_EQ(publishNewFile(file, dir / "launch.json"), std::nullopt);
  EXPECT_EQ(modeOf(dir / "launch.json"), 0644u);
  NewFile dropped;
  ASSERT_EQ(openNewFile(dir / "other.json", 0644, dropped), std::nullopt);
  abandonNewFile(dropped);
  ::umask(old);
  EXPECT_EQ(readFile(dir / "launch.json"), "whole");
  EXPECT_EQ(entriesIn(dir.path).size(), 1u);
}

}  // namespace

namespace {

// What is no regular file is written in place, as it is: the link to it
// stays and nothing new appears beside it.
TEST(DiskReplaceFileWhole, WritesIntoWhatIsNoRegularFile) {
  ScratchDir dir;
  ASSERT_EQ(::symlink("/dev/null", (dir / "Dockerfile").c_str()), 0);
  EXPECT_EQ(replaceFileWhole(dir / "Dockerfile", "FROM nothing\n"), std::nullopt);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "Dockerfile"));
  EXPECT_EQ(entriesIn(dir.path).size(), 1u);
}

}  // namespace
