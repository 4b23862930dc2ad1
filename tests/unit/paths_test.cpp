/*
 * Checks the path helpers in two ways. Those that work on text alone, for cleaning, joining and
 * splitting, run through tables of input and expected output and need no files. The queries
 * isMissing and pathExists are held against real entries made in a scratch folder, since their
 * answers depend on what the system reports.
 */
#include "paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "support.h"

namespace {

using support::ScratchDir;

// ".." removes the element before it, stays where a relative path has none left, and vanishes at
// the root. A path with nothing left becomes ".".
TEST(CleanPath, FoldsPathsLexically) {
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
  // The joined path is cleaned too, so the leading "./" goes.
  EXPECT_EQ(joinPath("./frontend", "package.json"), "frontend/package.json");
}

TEST(PathElements, SplitAtTheLastSeparator) {
  struct Case {
    const char* path;
    const char* directory;
    const char* last;
  };
  const std::vector<Case> cases = {
      {"Dockerfile", ".", "Dockerfile"},
      {"backend/src/index.ts", "backend/src", "index.ts"},
      {"/Dockerfile", "/", "Dockerfile"},
      {"/home/x/.vscode/tasks.json", "/home/x/.vscode", "tasks.json"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(directoryOf(c.path), c.directory) << c.path;
    EXPECT_EQ(lastElement(c.path), c.last) << c.path;
  }
}

TEST(IsMissing, OnlyNoSuchFileCountsAsMissing) {
  ScratchDir dir;
  std::ofstream(dir / "file") << "";
  std::filesystem::create_symlink("nowhere", dir / "dangling");
  EXPECT_TRUE(isMissing(dir / "absent"));
  EXPECT_TRUE(isMissing(dir / "absent/below"));
  // The query follows the link, and its target does not exist.
  EXPECT_TRUE(isMissing(dir / "dangling"));
  EXPECT_FALSE(isMissing(dir / "file"));
  EXPECT_FALSE(isMissing(dir / "file/below")) << "ENOTDIR counts as present";
  EXPECT_FALSE(isMissing(dir.path));
  // A status query opens nothing, so a FIFO with no writer is present at once.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  EXPECT_FALSE(isMissing(dir / "fifo"));
  EXPECT_TRUE(pathExists(dir / "fifo"));
  EXPECT_TRUE(pathExists("/dev/null"));
  EXPECT_FALSE(pathExists(dir / "absent"));
}

}  // namespace
