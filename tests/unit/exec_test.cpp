#include "exec.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "test_dir.h"

namespace {

void makeFile(const std::string& path, mode_t mode) {
  std::ofstream(path) << "#!/bin/sh\nexit 0\n";
  ::chmod(path.c_str(), mode);
}

struct ExecLookPath : ::testing::Test {
  TestDir dir;
  std::string found;
  void SetUp() override {
    for (const char* name : {"a", "b", "c", "npm"}) std::filesystem::create_directory(dir / name);
  }
};

TEST_F(ExecLookPath, TakesTheFirstExecutableFileInSearchPathOrder) {
  makeFile(dir / "b/npm", 0755);
  makeFile(dir / "c/npm", 0755);
  // a/npm is a directory, b/npm the first real match.
  std::filesystem::create_directory(dir / "a/npm");
  std::string searchPath = dir / "a" + ":" + dir / "b" + ":" + dir / "c";
  EXPECT_EQ(lookPath("npm", searchPath, found), std::nullopt);
  EXPECT_EQ(found, dir / "b/npm");
}

TEST_F(ExecLookPath, SkipsFilesThatMayNotBeExecuted) {
  makeFile(dir / "a/npm", 0644);
  makeFile(dir / "b/npm", 0755);
  EXPECT_EQ(lookPath("npm", dir / "a" + ":" + dir / "b", found), std::nullopt);
  EXPECT_EQ(found, dir / "b/npm");
}

TEST_F(ExecLookPath, ReportsAProgramNoEntryHolds) {
  const std::string notFound = "exec: \"npm\": executable file not found in $PATH";
  EXPECT_EQ(lookPath("npm", "", found), notFound);
  EXPECT_EQ(lookPath("npm", dir / "a", found), notFound);
  makeFile(dir / "a/npm", 0644);
  EXPECT_EQ(lookPath("npm", dir / "a", found), notFound);
}

TEST_F(ExecLookPath, RefusesAMatchInARelativeDirectory) {
  const std::string relative = "exec: \"npm\": cannot run executable found relative to current directory";
  makeFile(dir / "b/npm", 0755);
  makeFile(dir / "npm/npm", 0755);
  std::string cwd = std::filesystem::current_path().string();
  ASSERT_EQ(::chdir(dir.path.c_str()), 0);
  makeFile(dir / "npm-here", 0755);
  std::filesystem::rename(dir / "npm-here", dir / "c/npm");
  // An empty entry stands for the current directory, as does ".".
  EXPECT_EQ(lookPath("npm", std::string(":") + dir / "b", found), std::nullopt) << "no npm in .";
  makeFile(dir / "npm-file", 0755);
  std::filesystem::create_directory(dir / "d");
  std::filesystem::rename(dir / "npm-file", dir / "d/npm");
  ASSERT_EQ(::chdir((dir / "d").c_str()), 0);
  EXPECT_EQ(lookPath("npm", std::string(":") + dir / "b", found), relative);
  EXPECT_EQ(lookPath("npm", std::string(".:") + dir / "b", found), relative);
  EXPECT_EQ(lookPath("npm", dir / "b" + ":", found), std::nullopt);
  EXPECT_EQ(found, dir / "b/npm");
  ASSERT_EQ(::chdir(dir.path.c_str()), 0);
  EXPECT_EQ(lookPath("npm", "c", found), relative);
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
}

}  // namespace
