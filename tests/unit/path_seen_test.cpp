// What a status query saw, and when a file is still the file it saw: the
// same name, inode, size and times; a write, a rename over the name, a
// change of its mode or its removal make it another.

#include "path_seen.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support.h"

namespace {

namespace fs = std::filesystem;
using support::ScratchDir;

TEST(PathSeen, TellsWhatIsAtAPath) {
  ScratchDir dir;
  std::ofstream(dir / "file") << "mine";
  fs::create_directory(dir / "folder");
  ::mkfifo((dir / "fifo").c_str(), 0644);
  fs::create_symlink("file", dir / "link");
  fs::create_symlink("gone", dir / "dangling");
  struct Case {
    std::string path;
    PathSeen::Kind kind;
    std::string failure;
  };
  const std::vector<Case> cases = {
      {dir / "file", PathSeen::Kind::File, ""},
      {dir / "link", PathSeen::Kind::File, ""},
      {dir / "folder", PathSeen::Kind::Folder, ""},
      {dir / "fifo", PathSeen::Kind::Other, ""},
      {dir / "missing", PathSeen::Kind::Missing, ""},
      {dir / "dangling", PathSeen::Kind::Missing, ""},
      {dir / "file/below", PathSeen::Kind::Unknown, "Not a directory"},
      {dir / std::string(300, 'x'), PathSeen::Kind::Unknown, "File name too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const PathSeen seen = lookAt(c.path);
    EXPECT_EQ(seen.What, c.kind);
    EXPECT_EQ(seen.Failure, c.failure);
    EXPECT_EQ(seen.there(),
              c.kind == PathSeen::Kind::File || c.kind == PathSeen::Kind::Folder || c.kind == PathSeen::Kind::Other);
  }
  EXPECT_EQ(lookAt(dir / "file").Size, 4);
}

TEST(PathSeen, AFileIsTheSameUntilItIsChanged) {
  struct Case {
    std::string what;
    std::function<void(const std::string&)> change;
    bool same;
    bool sameRenamed;  // leaving the status change time aside
  };
  const std::vector<Case> cases = {
      {"nothing", [](const std::string&) {}, true, true},
      {"read", [](const std::string& path) { support::readFile(path); }, true, true},
      {"written with another size", [](const std::string& path) { std::ofstream(path) << "theirs"; }, false, false},
      {"renamed over",
       [](const std::string& path) {
         std::ofstream(path + ".new") << "mine";
         fs::rename(path + ".new", path);
       },
       false, false},
      {"given another mode", [](const std::string& path) { ::chmod(path.c_str(), 0600); }, false, true},
      {"removed", [](const std::string& path) { fs::remove(path); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string path = dir / "file";
    std::ofstream(path) << "mine";
    ::chmod(path.c_str(), 0644);
    const PathSeen seen = lookAt(path);
    c.change(path);
    EXPECT_EQ(sameFile(seen, lookAt(path)), c.same);
    EXPECT_EQ(sameFileRenamed(seen, lookAt(path)), c.sameRenamed);
  }
  // Nothing there is never the same file as nothing there.
  ScratchDir dir;
  EXPECT_FALSE(sameFile(lookAt(dir / "missing"), lookAt(dir / "missing")));
}

}  // namespace

namespace {

PathSeen seenAs(PathSeen::Kind what, std::string failure = {}) {
  PathSeen seen;
  seen.What = what;
  seen.Failure = std::move(failure);
  return seen;
}

TEST(PathSeen, WhatIsInTheWayReadsAsThePlanAndTheRunSayIt) {
  struct Case {
    PathSeen seen;
    std::string plan;
    std::string run;
  };
  const std::vector<Case> cases = {
      {seenAs(PathSeen::Kind::Folder), "dort ist ein Ordner", "ist ein Ordner"},
      {seenAs(PathSeen::Kind::File), "dort ist eine Datei", "ist eine Datei"},
      {seenAs(PathSeen::Kind::Other), "dort ist kein Ordner", "ist kein Ordner"},
      {seenAs(PathSeen::Kind::Unknown, "Not a directory"), "Abfrage scheitert: Not a directory",
       "lässt sich nicht abfragen: Not a directory"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(c.seen, Wording::Plan), c.plan);
    EXPECT_EQ(describe(c.seen, Wording::Run), c.run);
  }
}

}  // namespace
