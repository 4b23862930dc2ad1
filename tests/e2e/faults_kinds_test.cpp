// Paths of the wrong kind: folders and files where the workspace writer
// expects the other, a frontend manifest that is a folder or below a file,
// and special files (a FIFO, a device) as the manifest, at the rendered
// files and at the paths written only where missing. Shared fixtures are in
// faults.h.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "faults.h"

namespace e2e {
namespace {

// --------------------------------------------------- paths of the wrong kind

// Beyond a regular file named backend and folders at the rendered files
// (see the generator tests): what the workspace writer and the manifest
// editor meet.
TEST(WrongKinds, GuardedPathsOfAnyKindAreLeftAloneWithoutALine) {
  struct Case {
    std::vector<std::string> folders;  // made before the run
    std::vector<std::string> files;    // made before the run, empty
  };
  const std::vector<Case> cases = {
      {{}, {".vscode"}},
      {{".gitignore", ".dockerignore"}, {}},
      {{".vscode/tasks.json", ".vscode/launch.json"}, {}},
  };
  for (const Case& c : cases) {
    for (char option : {'a', 'b'}) {
      TempDir dir;
      for (const auto& folder : c.folders) fs::create_directories(dir.path + "/" + folder);
      for (const auto& file : c.files) writeFile(dir.path + "/" + file, "");
      RunResult result = run(dir.path, answers(option));
      SCOPED_TRACE(std::string(1, option) + " " + (c.files.empty() ? c.folders[0] : c.files[0]));
      EXPECT_EQ(result.exitStatus, 0) << result.err;
      EXPECT_EQ(result.out.find("Error"), std::string::npos) << result.out;
      EXPECT_TRUE(endsWith(result.out, option == 'a' ? kSmallDone : kMediumDone));
      for (const auto& folder : c.folders) EXPECT_TRUE(fs::is_empty(dir.path + "/" + folder)) << folder;
      for (const auto& file : c.files) EXPECT_EQ(readFile(dir.path + "/" + file), "") << file;
    }
  }
}

// Without npx nothing lays down a frontend, so what is there before the
// run is what the manifest editor meets.
TEST(WrongKinds, AFrontendManifestOfTheWrongKindStopsTheRun) {
  struct Case {
    const char* what;
    void (*prepare)(const std::string& root);
    std::string panic;
  };
  const std::vector<Case> cases = {
      {"package.json is a folder",
       [](const std::string& root) { fs::create_directories(root + "/frontend/package.json"); },
       "panic: read frontend/package.json: Is a directory\n"},
      {"frontend is a file", [](const std::string& root) { writeFile(root + "/frontend", "not a folder"); },
       "panic: open frontend/package.json: Not a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string tools = fs::path(dir.path).parent_path().string() + "/tools";
    makeStandIns(tools, {"npm", "rm"});
    c.prepare(dir.path);
    RunResult result = run(dir.path, answers('b'), {.env = {{"PATH", tools}}});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_TRUE(startsWith(result.err, c.panic)) << result.err;
    // The frontend configuration is written into a frontend folder, and
    // below a file named frontend it counts as present.
    EXPECT_EQ(result.out.find("Fehler beim Schreiben der Frontend-Konfiguration: open frontend/tsconfig.json"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find("erfolgreich"), std::string::npos);
    for (const char* file : {".gitignore", ".dockerignore", ".vscode"}) EXPECT_FALSE(exists(dir.path + "/" + file));
  }
}

// What is no regular file is refused at once, without waiting for a writer
// or reading without end.
TEST(WrongKinds, AManifestThatIsNoRegularFileIsRefusedAtOnce) {
  struct Case {
    const char* what;
    void (*make)(const std::string& manifest);
  };
  const std::vector<Case> cases = {
      {"a FIFO", [](const std::string& manifest) { ASSERT_EQ(::mkfifo(manifest.c_str(), 0644), 0); }},
      {"a link to /dev/zero",
       [](const std::string& manifest) { ASSERT_EQ(::symlink("/dev/zero", manifest.c_str()), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::create_directories(dir.path + "/frontend");
    c.make(dir.path + "/frontend/package.json");
    RunResult result =
        run(dir.path, answers('b'), {.env = {{"PATH", noTools(dir)}}, .limit = std::chrono::seconds(10)});
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_TRUE(startsWith(result.err, "panic: open frontend/package.json: not a regular file\n")) << result.err;
    for (const char* file : {".gitignore", ".dockerignore", ".vscode"}) EXPECT_FALSE(exists(dir.path + "/" + file));
  }
}

// ------------------------------------------- special files at the other paths

// How a special file is laid at a path before the run.
enum class Special { Fifo, FifoWithAReader, LinkToDevNull };

void makeSpecial(Special kind, const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  if (kind == Special::LinkToDevNull) {
    ASSERT_EQ(::symlink("/dev/null", path.c_str()), 0) << path;
  } else {
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
  }
}

bool isSpecial(Special kind, const std::string& path) {
  struct stat status {};
  if (kind == Special::LinkToDevNull) return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
  return ::lstat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

// A FIFO or a device where a file is rendered stops the run at once with
// the fatal failure, in a run without arguments too: no waiting for a
// reader, no bytes for one that is there, none into the device.
TEST(WrongKinds, ASpecialFileAtARenderedPathStopsTheRunAndIsNotWrittenInto) {
  struct Case {
    const char* what;
    char option;
    std::vector<std::string> args;
    std::string path;
    Special kind;
  };
  const std::vector<Case> cases = {
      {"a FIFO at the Dockerfile, no arguments", 'a', {}, "Dockerfile", Special::Fifo},
      {"a FIFO with a reader, --overwrite", 'a', {"--overwrite"}, "docker-compose.yml", Special::FifoWithAReader},
      {"a link to /dev/null", 'a', {}, "backend/tsconfig.json", Special::LinkToDevNull},
      {"a FIFO in the medium project", 'b', {}, "backend/src/index.ts", Special::Fifo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.path + "/" + c.path;
    makeSpecial(c.kind, path);
    const int reader = c.kind == Special::FifoWithAReader ? ::open(path.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    RunResult result = run(dir.path, answers(c.option),
                           {.env = {{"PATH", noTools(dir)}}, .limit = std::chrono::seconds(10), .args = c.args});
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_TRUE(startsWith(result.err, "panic: open " + c.path + ": not a regular file\n")) << result.err;
    EXPECT_TRUE(isSpecial(c.kind, path));
    if (reader >= 0) {
      std::array<char, 64> got{};
      EXPECT_EQ(::read(reader, got.data(), got.size()), 0) << "the reader got bytes";
      ::close(reader);
    }
    for (const char* file : {".gitignore", ".dockerignore", ".vscode"}) EXPECT_FALSE(exists(dir.path + "/" + file));
  }
}

// A FIFO where a file is written only where missing counts as present and
// is skipped without a line and without waiting, as are the plan's status
// queries of every path.
TEST(WrongKinds, FifosAtPathsWrittenOnlyWhereMissingAreSkippedWithoutWaiting) {
  const std::vector<std::string> paths = {"backend/jest.config.js", ".gitignore", ".dockerignore", ".vscode/tasks.json",
                                          ".vscode/launch.json"};
  for (char option : {'a', 'b'}) {
    SCOPED_TRACE(std::string(1, option));
    TempDir dir;
    for (const auto& path : paths) makeSpecial(Special::Fifo, dir.path + "/" + path);
    RunResult result = run(dir.path, answers(option), {.limit = std::chrono::seconds(10)});
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out.find("Error"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("Fehler beim Schreiben"), std::string::npos) << result.out;
    EXPECT_TRUE(endsWith(result.out, option == 'a' ? kSmallDone : kMediumDone)) << result.out;
    for (const auto& path : paths) EXPECT_TRUE(isSpecial(Special::Fifo, dir.path + "/" + path)) << path;
  }

  TempDir dir;
  for (const auto& path : paths) makeSpecial(Special::Fifo, dir.path + "/" + path);
  makeSpecial(Special::Fifo, dir.path + "/Dockerfile");
  RunResult plan = run(dir.path, "",
                       {.limit = std::chrono::seconds(10),
                        .args = {"--dry-run", "--kind", "a", "--name", "shop", "--server", "express"}});
  plan.out = planWithoutNumbers(plan.out);
  EXPECT_FALSE(plan.timedOut);
  EXPECT_EQ(plan.exitStatus, 0) << plan.err;
  EXPECT_NE(plan.out.find("  Datei ersetzt: Dockerfile\n"), std::string::npos) << plan.out;
  for (const auto& path : paths) {
    EXPECT_NE(plan.out.find("  Datei bleibt, weil vorhanden: " + path + "\n"), std::string::npos) << path;
  }
}

}  // namespace
}  // namespace e2e
