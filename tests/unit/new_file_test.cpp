#include "new_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "file_io.h"
#include "replace_file.h"
#include "support.h"

namespace {

using support::entriesIn;
using support::modeOf;
using support::readFile;
using support::ScratchDir;

// A file that appears under the final name while the new one is written is
// kept: the new file is dropped, which is no failure, and leaves nothing.
TEST(NewFile, AFileThatAppearedMeanwhileIsKept) {
  ScratchDir dir;
  NewFile file;
  ASSERT_EQ(openNewFile(dir / "tasks.json", 0644, file), std::nullopt);
  ASSERT_EQ(writeAllBytes(file.fd, "new", dir / "tasks.json"), std::nullopt);
  std::ofstream(dir / "tasks.json") << "theirs";
  EXPECT_EQ(publishNewFile(file, dir / "tasks.json"), std::nullopt);
  EXPECT_EQ(readFile(dir / "tasks.json"), "theirs");
  EXPECT_EQ(entriesIn(dir.path).size(), 1u);
}

TEST(NewFile, IsPublishedWholeWithItsModeAndAbandonedWithoutATrace) {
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

// Where the temporary name is longer than a name may be, the new file is
// made under its final name, and abandoning it removes it again.
TEST(NewFile, UnderItsFinalNameWhereATemporaryNameWouldBeTooLong) {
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

}  // namespace
