#include "replace_file.h"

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

#include "support.h"

namespace {

using support::entriesIn;
using support::modeOf;
using support::readFile;
using support::ScratchDir;

// A file-size limit stands in for a full disk: the replacement runs in a
// child process held to `limit` bytes a file, which ends with status 7 when
// the write failed as `path`'s file-size failure.
[[noreturn]] void replaceBeyondTheLimit(const std::string& path, rlim_t limit) {
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit fileSize{};
  fileSize.rlim_cur = fileSize.rlim_max = limit;
  ::setrlimit(RLIMIT_FSIZE, &fileSize);
  Failure failure = replaceFileWhole(path, std::string(100, 'x'));
  std::_Exit(failure == "write " + path + ": File too large" ? 7 : 1);
}

TEST(ReplaceFileWhole, ReplacesContentAndKeepsPermissionBits) {
  ScratchDir dir;
  std::string path = dir / "file";
  std::ofstream(path) << "old content that is longer";
  ::chmod(path.c_str(), 0600);
  EXPECT_EQ(replaceFileWhole(path, "new"), std::nullopt);
  EXPECT_EQ(readFile(path), "new");
  EXPECT_EQ(modeOf(path), 0600u);
  EXPECT_EQ(entriesIn(dir.path).size(), 1u);
}

TEST(ReplaceFileWhole, NewFileGets0644LessTheMask) {
  ScratchDir dir;
  mode_t old = ::umask(022);
  EXPECT_EQ(replaceFileWhole(dir / "new", "x"), std::nullopt);
  ::umask(0);
  EXPECT_EQ(replaceFileWhole(dir / "new0", "x"), std::nullopt);
  ::umask(old);
  EXPECT_EQ(modeOf(dir / "new"), 0644u);
  EXPECT_EQ(modeOf(dir / "new0"), 0644u);
}

TEST(ReplaceFileWhole, ReplacesTheFileALinkPointsTo) {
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

TEST(ReplaceFileWhole, FailuresLeaveTheOldFileWholeAndNoTemporaryFile) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "Dockerfile");
  EXPECT_EQ(replaceFileWhole(dir / "Dockerfile", "x"), "open " + dir / "Dockerfile" + ": Is a directory");
  EXPECT_EQ(replaceFileWhole(dir / "missing/file", "x"),
            "open " + dir / "missing/file" + ": No such file or directory");

  std::string path = dir / "package.json";
  std::ofstream(path) << "{\"old\": true}";
  EXPECT_EXIT(replaceBeyondTheLimit(path, 4), ::testing::ExitedWithCode(7), "");
  EXPECT_EQ(readFile(path), "{\"old\": true}");
  EXPECT_EQ(entriesIn(dir.path).size(), 2u) << "only Dockerfile and package.json";
}

// What is no regular file is written in place, as it is: the link to it
// stays and nothing new appears beside it.
TEST(ReplaceFileWhole, WritesIntoWhatIsNoRegularFile) {
  ScratchDir dir;
  ASSERT_EQ(::symlink("/dev/null", (dir / "Dockerfile").c_str()), 0);
  EXPECT_EQ(replaceFileWhole(dir / "Dockerfile", "FROM nothing\n"), std::nullopt);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "Dockerfile"));
  EXPECT_EQ(entriesIn(dir.path).size(), 1u);
}

// Whether the file is replaced by rename (one name) or written in place (a
// second name), a new content that does not fit leaves the old one whole.
TEST(ReplaceFileWhole, ANewContentThatDoesNotFitLeavesTheOldFileWhole) {
  for (bool secondName : {false, true}) {
    SCOPED_TRACE(secondName ? "in place" : "by rename");
    ScratchDir dir;
    const std::string path = dir / "package.json";
    std::ofstream(path) << "{\"old\": true}";
    if (secondName) {
      ASSERT_EQ(::link(path.c_str(), (dir / "package.json.kept").c_str()), 0);
    }
    EXPECT_EXIT(replaceBeyondTheLimit(path, 64), ::testing::ExitedWithCode(7), "");
    EXPECT_EQ(readFile(path), "{\"old\": true}");
    EXPECT_EQ(entriesIn(dir.path).size(), secondName ? 2u : 1u) << "no temporary file";
  }
}

// Written in place, a shorter or longer content replaces the old one
// exactly: nothing of the old is left past the new end.
TEST(ReplaceFileWhole, InPlaceTheNewContentIsAllThereIs) {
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
TEST(ReplaceFileWhole, AFileWithAnAttributeIsWrittenInPlace) {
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

}  // namespace
