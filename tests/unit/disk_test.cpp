/*
 * Creating directories and reading whole files are tried on the real file system; nullopt is
 * success, a failure the exact message.
 */
#include "disk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support.h"

namespace {

using support::modeOf;
using support::ScratchDir;

TEST(MakeDirectories, MakesMissingParentsWithTheirMode) {
  ScratchDir dir;
  // With the mask at 0 the requested mode shows unchanged; a mask of 077 would turn 0755 into
  // 0700.
  mode_t old = ::umask(0);
  std::filesystem::create_directory(dir / "a");
  EXPECT_EQ(makeDirectories(dir / "a/b/c"), std::nullopt);
  EXPECT_EQ(modeOf(dir / "a/b"), 0755u);
  EXPECT_EQ(modeOf(dir / "a/b/c"), 0755u);
  EXPECT_EQ(makeDirectories(dir / "a/b/c"), std::nullopt) << "an existing directory is no failure";
  ::umask(old);
}

TEST(MakeDirectories, NamesTheComponentThatIsNoDirectory) {
  ScratchDir dir;
  std::string previous = std::filesystem::current_path().string();
  // A relative path keeps the scratch folder out of the message; the working directory is
  // process-wide, hence the return below.
  ASSERT_EQ(::chdir(dir.path.c_str()), 0);
  std::ofstream("backend") << "x";
  EXPECT_EQ(makeDirectories("backend/src/static"), "mkdir backend: Not a directory");
  ASSERT_EQ(::chdir(previous.c_str()), 0);
}

TEST(ReadWholeFile, RefusesWhatIsNoRegularFileWithoutWaiting) {
  ScratchDir dir;
  const std::string fifo = dir / "package.json";
  // Nothing ever opens this pipe for writing, so a plain blocking open for reading would hang the
  // test.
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
