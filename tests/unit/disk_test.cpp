#include "disk.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/xattr.h>
#endif

#include <array>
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

namespace {

// A file-size limit stands in for a full disk. Whether the file is replaced
// by rename (one name) or written in place (a second name), a new content
// that does not fit leaves the old one whole.
TEST(DiskReplaceFileWhole, ANewContentThatDoesNotFitLeavesTheOldFileWhole) {
  for (bool secondName : {false, true}) {
    SCOPED_TRACE(secondName ? "in place" : "by rename");
    ScratchDir dir;
    const std::string path = dir / "package.json";
    std::ofstream(path) << "{\"old\": true}";
    if (secondName) {
      ASSERT_EQ(::link(path.c_str(), (dir / "package.json.kept").c_str()), 0);
    }
    auto writeBeyondTheLimit = [&] {
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{};
      limit.rlim_cur = limit.rlim_max = 64;
      ::setrlimit(RLIMIT_FSIZE, &limit);
      Failure failure = replaceFileWhole(path, std::string(100, 'x'));
      std::_Exit(failure == "write " + path + ": File too large" ? 7 : 1);
    };
    EXPECT_EXIT(writeBeyondTheLimit(), ::testing::ExitedWithCode(7), "");
    EXPECT_EQ(readFile(path), "{\"old\": true}");
    EXPECT_EQ(entriesIn(dir.path).size(), secondName ? 2u : 1u) << "no temporary file";
  }
}

// Written in place, a shorter or longer content replaces the old one
// exactly: nothing of the old is left past the new end.
TEST(DiskReplaceFileWhole, InPlaceTheNewContentIsAllThereIs) {
  for (const char* content : {"short", "a content longer than the old one was"}) {
    ScratchDir dir;
    const std::string path = dir / "Dockerfile";
    std::ofstream(path) << "the old content";
    ASSERT_EQ(::link(path.c_str(), (dir / "Dockerfile.kept").c_str()), 0);
    EXPECT_EQ(replaceFileWhole(path, content), std::nullopt);
    EXPECT_EQ(readFile(path), content);
    EXPECT_EQ(readFile(dir / "Dockerfile.kept"), content);
  }
}

#if defined(__linux__)
TEST(DiskReplaceFileWhole, AFileWithAnAttributeIsWrittenInPlace) {
  ScratchDir dir;
  const std::string path = dir / "Dockerfile";
  std::ofstream(path) << "old";
  if (::setxattr(path.c_str(), "user.projektstart.test", "kept", 4, 0) != 0) {
    GTEST_SKIP() << "this file system takes no user attributes";
  }
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  EXPECT_EQ(replaceFileWhole(path, "new"), std::nullopt);
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  std::array<char, 8> value{};
  EXPECT_EQ(::getxattr(path.c_str(), "user.projektstart.test", value.data(), value.size()), 4);
  EXPECT_EQ(readFile(path), "new");
}
#endif

// Where the temporary name is longer than a name may be, the new file is
// made under its final name, and abandoning it removes it again.
TEST(DiskNewFile, UnderItsFinalNameWhereATemporaryNameWouldBeTooLong) {
  ScratchDir dir;
  const std::string path = dir / std::string(250, 'n');
  NewFile file;
  ASSERT_EQ(openNewFile(path, 0644, file), std::nullopt);
  EXPECT_EQ(file.temporary, file.target);
  abandonNewFile(file);
  EXPECT_EQ(entriesIn(dir.path).size(), 0u);
  ASSERT_EQ(openNewFile(path, 0644, file), std::nullopt);
  ASSERT_EQ(writeAllBytes(file.fd, "whole", path), std::nullopt);
  EXPECT_EQ(publishNewFile(file, path), std::nullopt);
  EXPECT_EQ(readFile(path), "whole");
  EXPECT_EQ(replaceFileWhole(dir / std::string(251, 'm'), "new"), std::nullopt);
  EXPECT_EQ(readFile(dir / std::string(251, 'm')), "new");
  EXPECT_EQ(entriesIn(dir.path).size(), 2u);
}

TEST(DiskReadWholeFile, RefusesWhatIsNoRegularFileWithoutWaiting) {
  ScratchDir dir;
  const std::string fifo = dir / "package.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::string content;
  EXPECT_EQ(readWholeFile(fifo, content), "open " + fifo + ": not a regular file");
  EXPECT_EQ(readWholeFile("/dev/zero", content), "open /dev/zero: not a regular file");
  EXPECT_EQ(readWholeFile(dir.path, content), "read " + dir.path + ": Is a directory");
  std::ofstream(dir / "file") << "text";
  EXPECT_EQ(readWholeFile(dir / "file", content), std::nullopt);
  EXPECT_EQ(content, "text");
}

}  // namespace
