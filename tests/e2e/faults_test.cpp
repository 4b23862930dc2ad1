// Faults around the program and what it promises then: a disk that fills
// up while a file is replaced, a project folder the user may not write to,
// symbolic links that lead nowhere, paths of the wrong kind, package tools
// that cannot run, and search paths with empty and relative entries.
//
// Linux only where unavoidable: the file-size limit stands in for a full
// disk, and the run as another user needs root (the tests run as root;
// as another user they run the program as themselves).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/xattr.h>
#endif

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "harness.h"

namespace e2e {
namespace fs = std::filesystem;
namespace {

std::string notFound(const std::string& name) {
  return "Fehler beim Ausführen des Befehls " + name + ": exec: \"" + name + "\": executable file not found in $PATH\n";
}

std::string relativeFound(const std::string& name) {
  return "Fehler beim Ausführen des Befehls " + name + ": exec: \"" + name +
         "\": cannot run executable found relative to current directory\n";
}

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool startsWith(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }

// An empty folder beside the project: a search path that finds no tool.
std::string noTools(const TempDir& dir) {
  std::string path = fs::path(dir.path).parent_path().string() + "/no-tools";
  fs::create_directories(path);
  return path;
}

// The files that a run of `option` in an untouched folder leaves, by path,
// for comparing what a run under a fault wrote.
std::map<std::string, std::string> referenceFiles(char option) {
  TempDir dir;
  RunResult result = run(dir.path, answers(option));
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), dir.path).string()] = readFile(entry.path());
  }
  return files;
}

// ------------------------------------------------------------ a full disk

// The first file the small generator writes is already there from an
// earlier run; the disk fills up while its replacement is written.
TEST(FullDisk, ARenderedFileStaysWholeAndTheRunStopsNamingIt) {
  TempDir dir;
  fs::create_directories(dir.path + "/backend/src/static");
  writeFile(dir.path + "/backend/tsconfig.json", "{\"old\": true}\n");
  RunSetup setup;
  setup.env = {{"PATH", noTools(dir)}};
  setup.fileSizeLimit = 16;  // more than the old file, less than any template
  RunResult result = run(dir.path, answers('a'), setup);
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_TRUE(startsWith(result.err, "panic: write backend/tsconfig.json: File too large\n")) << result.err;
  EXPECT_EQ(readFile(dir.path + "/backend/tsconfig.json"), "{\"old\": true}\n");
  EXPECT_EQ(entriesIn(dir.path + "/backend"), (std::set<std::string>{"src", "tsconfig.json"}))
      << "no temporary file is left";
  EXPECT_EQ(entriesIn(dir.path), std::set<std::string>{"backend"}) << "nothing after the failure";
  EXPECT_EQ(result.out.find("erfolgreich"), std::string::npos);
}

// The templates fit below the limit; the manifest, with a long description,
// does not, so the disk fills up during the first manifest edit.
TEST(FullDisk, TheManifestStaysWholeAndTheRunStopsNamingIt) {
  TempDir dir;
  fs::create_directories(dir.path + "/frontend");
  const std::string manifest = R"({"name":"frontend","scripts":{"start":"react-scripts start"},"description":")" +
                               std::string(20000, 'x') + "\"}\n";
  writeFile(dir.path + "/frontend/package.json", manifest);
  RunSetup setup;
  setup.env = {{"PATH", noTools(dir)}};
  setup.fileSizeLimit = 16384;
  RunResult result = run(dir.path, answers('b'), setup);
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_TRUE(startsWith(result.err, "panic: write frontend/package.json: File too large\n")) << result.err;
  EXPECT_EQ(readFile(dir.path + "/frontend/package.json"), manifest);
  EXPECT_EQ(entriesIn(dir.path + "/frontend"), std::set<std::string>{"package.json"})
      << "no temporary file is left, and no set-up file where the tool made no app";
  for (const char* file : {"backend/tsconfig.json", "docker-compose.yml", "backend/src/index.ts", "Dockerfile"}) {
    EXPECT_TRUE(isRegularFile(dir.path + "/" + file)) << file << " was written before";
  }
  for (const char* file : {".gitignore", ".dockerignore", ".vscode"}) EXPECT_FALSE(exists(dir.path + "/" + file));
}

// The limit lets every rendered file of the medium project before its
// Dockerfile through but not the Dockerfile, which is there from an earlier
// run.
TEST(FullDisk, TheOldDockerfileStaysWholeWithNoStrayFile) {
  TempDir dir;
  writeFile(dir.path + "/Dockerfile", "FROM old\n");
  RunSetup setup;
  setup.env = {{"PATH", noTools(dir)}};
  setup.fileSizeLimit = 1000;  // above tsconfig.json, the Compose file and index.ts, below the Dockerfile
  RunResult result = run(dir.path, answers('b'), setup);
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_TRUE(startsWith(result.err, "panic: write Dockerfile: File too large\n")) << result.err;
  EXPECT_EQ(readFile(dir.path + "/Dockerfile"), "FROM old\n");
  EXPECT_EQ(entriesIn(dir.path), (std::set<std::string>{"Dockerfile", "backend", "docker-compose.yml"}))
      << "no temporary file is left";
  EXPECT_TRUE(isRegularFile(dir.path + "/backend/src/index.ts"));
}

// The editor files do not fit below the limit. Each is reported, and none is
// left cut short: a cut-short file would count as present for good, so the
// next run, without the limit, writes both whole.
TEST(FullDisk, AnEditorFileThatDoesNotFitIsLeftOutAndTheNextRunWritesIt) {
  const auto reference = referenceFiles('a');
  TempDir dir;
  const std::string root = fs::canonical(dir.path).string();
  RunSetup setup;
  setup.env = {{"PATH", noTools(dir)}};
  setup.fileSizeLimit = 1000;  // above every other file, below both editor files
  RunResult result = run(root, answers('a'), setup);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  const std::string lines = "Error writing tasks.json: write " + root +
                            "/.vscode/tasks.json: File too large\n"
                            "Error writing launch.json: write " +
                            root + "/.vscode/launch.json: File too large\n";
  EXPECT_TRUE(endsWith(result.out, lines + kSmallDone)) << result.out;
  EXPECT_TRUE(fs::is_empty(root + "/.vscode")) << "neither a cut-short nor a temporary file";
  EXPECT_EQ(readFile(root + "/.gitignore"), reference.at(".gitignore"));

  RunResult next = run(root, answers('a'), {.env = {{"PATH", noTools(dir)}}});
  EXPECT_EQ(next.exitStatus, 0) << next.err;
  EXPECT_EQ(next.out.find("Error"), std::string::npos) << next.out;
  EXPECT_EQ(readFile(root + "/.vscode/tasks.json"), reference.at(".vscode/tasks.json"));
  EXPECT_EQ(readFile(root + "/.vscode/launch.json"), reference.at(".vscode/launch.json"));
  EXPECT_EQ(entriesIn(root + "/.vscode"), (std::set<std::string>{"launch.json", "tasks.json"}));
}

// The frontend folder is a file system of one page, which the manifest that
// create-react-app writes fills. Linux, as root: the test mounts it itself.
TEST(FullDisk, FrontendFilesThatDoNotFitAreLeftOutAndTheNextRunWritesThem) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  TempDir dir;
  const std::string frontend = dir.path + "/frontend";
  fs::create_directories(frontend);
  if (std::system(("mount -t tmpfs -o size=4k projektstart-test " + frontend + " 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "this system cannot mount a tmpfs here";
  }
  RunResult result = run(dir.path, answers('b'));
  const std::string manifest = readFile(frontend + "/package.json");
  const auto entries = entriesIn(frontend);
  const bool srcEmpty = fs::is_empty(frontend + "/src");
  EXPECT_EQ(std::system(("umount " + frontend).c_str()), 0);

  EXPECT_EQ(result.exitStatus, 2);
  for (const char* file : {"tsconfig.json", "src/react-app-env.d.ts", ".env.development"}) {
    EXPECT_NE(result.out.find(std::string("Fehler beim Schreiben der Frontend-Konfiguration: write frontend/") + file +
                           ": No space left on device\n"),
              std::string::npos)
        << file << "\n"
        << result.out;
  }
  EXPECT_TRUE(startsWith(result.err, "panic: write frontend/package.json: No space left on device\n")) << result.err;
  EXPECT_EQ(manifest.find("\"proxy\""), std::string::npos) << "the manifest stays as the tool wrote it";
  EXPECT_EQ(entries, (std::set<std::string>{".git", "package.json", "src"})) << "no cut-short or temporary file";
  EXPECT_TRUE(srcEmpty);

  RunResult next = run(dir.path, answers('b'));
  EXPECT_EQ(next.exitStatus, 0) << next.err;
  EXPECT_EQ(next.out.find("Fehler beim Schreiben"), std::string::npos) << next.out;
  EXPECT_EQ(readFile(frontend + "/.env.development"), "PORT=3000\n");
  EXPECT_EQ(readFile(frontend + "/src/react-app-env.d.ts"), "/// <reference types=\"react-scripts\" />\n");
  EXPECT_EQ(readFile(frontend + "/tsconfig.json").back(), '\n');
}

// ------------------------------------------- a folder the user may not write

// The five lines of the workspace writer in a project folder the user may
// not write to, in step order.
std::string unwritableFolderLines(const std::string& root) {
  return "Error creating .vscode directory: mkdir " + root +
         "/.vscode: Permission denied\n"
         "Error writing .gitignore: open " +
         root +
         "/.gitignore: Permission denied\n"
         "Error writing .dockerignore: open " +
         root +
         "/.dockerignore: Permission denied\n"
         "Error writing tasks.json: open " +
         root +
         "/.vscode/tasks.json: No such file or directory\n"
         "Error writing launch.json: open " +
         root + "/.vscode/launch.json: No such file or directory\n";
}

// The generated files reach writable places (the backend folder is the
// user's, Dockerfile and Compose file are links into a folder of theirs),
// but the project folder itself is not theirs: each workspace file is
// reported in its step, and the run completes.
TEST(ReadOnlyProjectFolder, EachWorkspaceFileIsReportedAndTheRunCompletes) {
  TempDir dir;
  const std::string root = fs::canonical(dir.path).string();
  const std::string store = root + "/../store";
  fs::create_directories(root + "/backend/src/static");
  fs::create_directories(store);
  ASSERT_EQ(::symlink("../store/Dockerfile", (root + "/Dockerfile").c_str()), 0);
  ASSERT_EQ(::symlink("../store/docker-compose.yml", (root + "/docker-compose.yml").c_str()), 0);

  RunSetup setup;
  setup.env = {{"PATH", noTools(dir)}};
  if (::geteuid() == 0) {
    constexpr uid_t kNobody = 65534;
    setup.user = kNobody;
    setup.group = kNobody;
    for (const std::string& mine : {root + "/backend", root + "/backend/src", root + "/backend/src/static", store}) {
      ASSERT_EQ(::chown(mine.c_str(), kNobody, kNobody), 0) << mine;
    }
  }
  ASSERT_EQ(::chmod(fs::path(root).parent_path().c_str(), 0755), 0);  // the user may pass through
  ASSERT_EQ(::chmod(root.c_str(), 0555), 0);

  RunResult result = run(root, answers('a'), setup);
  ::chmod(root.c_str(), 0755);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_TRUE(endsWith(result.out, notFound("npm") + unwritableFolderLines(root) + kSmallDone)) << result.out;
  EXPECT_EQ(entriesIn(root), (std::set<std::string>{"Dockerfile", "backend", "docker-compose.yml"}));
  EXPECT_EQ(entriesIn(store), (std::set<std::string>{"Dockerfile", "docker-compose.yml"}));
  EXPECT_EQ(entriesIn(root + "/backend"), (std::set<std::string>{"jest.config.js", "src", "tsconfig.json"}));
}

// ---------------------------------- replacing a file that is already there

// A file the generators replace is the same file afterwards, as if it had
// been written in place: one the user may not write is left alone and
// stops the run, other names linked to it see the new text, and its owner
// and group stay. Runs as another user need root.

constexpr uid_t kNobody = 65534;

void letNobodyPass(const std::string& root) { ASSERT_EQ(::chmod(fs::path(root).parent_path().c_str(), 0755), 0); }

void giveToNobody(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) ASSERT_EQ(::lchown(path.c_str(), kNobody, kNobody), 0) << path;
}

bool noTemporaryFileIn(const std::string& dir) {
  for (const auto& name : entriesIn(dir)) {
    if (name.find(".projektstart-") != std::string::npos) return false;
  }
  return true;
}

TEST(Replace, AFileTheUserMayNotWriteStopsTheRunUntouched) {
  if (::geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  TempDir dir;
  const std::string root = fs::canonical(dir.path).string();
  fs::create_directories(root + "/backend/src/static");
  writeFile(root + "/Dockerfile", "FROM root's own\n");  // root's, 0644: not the user's to write
  giveToNobody({root, root + "/backend", root + "/backend/src", root + "/backend/src/static"});
  letNobodyPass(root);
  RunSetup setup;
  setup.env = {{"PATH", noTools(dir)}};
  setup.user = kNobody;
  setup.group = kNobody;
  RunResult result = run(root, answers('a'), setup);
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_TRUE(startsWith(result.err, "panic: open Dockerfile: Permission denied\n")) << result.err;
  EXPECT_EQ(readFile(root + "/Dockerfile"), "FROM root's own\n");
  struct stat status {};
  ASSERT_EQ(::stat((root + "/Dockerfile").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 0u);
  EXPECT_FALSE(exists(root + "/docker-compose.yml")) << "nothing after the failure";
  EXPECT_TRUE(noTemporaryFileIn(root));
}

// The project folder is not the user's, the files in it are: they are
// updated, the workspace files are reported, and the run completes.
TEST(Replace, WritableFilesInAFolderTheUserMayNotWriteAreUpdated) {
  if (::geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  const auto reference = referenceFiles('a');
  TempDir dir;
  const std::string root = fs::canonical(dir.path).string();
  fs::create_directories(root + "/backend/src/static");
  writeFile(root + "/Dockerfile", "old\n");
  writeFile(root + "/docker-compose.yml", "old\n");
  giveToNobody({root + "/backend", root + "/backend/src", root + "/backend/src/static", root + "/Dockerfile",
                root + "/docker-compose.yml"});
  letNobodyPass(root);
  ASSERT_EQ(::chmod(root.c_str(), 0555), 0);
  RunSetup setup;
  setup.env = {{"PATH", noTools(dir)}};
  setup.user = kNobody;
  setup.group = kNobody;
  RunResult result = run(root, answers('a'), setup);
  ::chmod(root.c_str(), 0755);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_TRUE(endsWith(result.out, notFound("npm") + unwritableFolderLines(root) + kSmallDone)) << result.out;
  EXPECT_EQ(readFile(root + "/Dockerfile"), reference.at("Dockerfile"));
  EXPECT_EQ(readFile(root + "/docker-compose.yml"), reference.at("docker-compose.yml"));
  EXPECT_EQ(entriesIn(root), (std::set<std::string>{"Dockerfile", "backend", "docker-compose.yml"}));
}

TEST(Replace, AFileWithFurtherNamesStaysOneFile) {
  const auto reference = referenceFiles('a');
  TempDir dir;
  const std::string root = fs::canonical(dir.path).string();
  writeFile(root + "/Dockerfile", "old\n");
  ASSERT_EQ(::link((root + "/Dockerfile").c_str(), (root + "/Dockerfile.kept").c_str()), 0);
  RunResult result = run(root, answers('a'));
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  struct stat status {};
  ASSERT_EQ(::stat((root + "/Dockerfile").c_str(), &status), 0);
  EXPECT_EQ(status.st_nlink, 2u);
  EXPECT_EQ(readFile(root + "/Dockerfile"), reference.at("Dockerfile"));
  EXPECT_EQ(readFile(root + "/Dockerfile.kept"), reference.at("Dockerfile"));
  EXPECT_TRUE(noTemporaryFileIn(root));
}

// Root updating a user's project: the files stay the user's.
TEST(Replace, OwnerAndGroupStay) {
  if (::geteuid() != 0) GTEST_SKIP() << "files of another owner need root";
  const auto reference = referenceFiles('b');
  TempDir dir;
  const std::string root = fs::canonical(dir.path).string();
  fs::create_directories(root + "/frontend");
  writeFile(root + "/Dockerfile", "old\n");
  writeFile(root + "/docker-compose.yml", "old\n");
  writeFile(root + "/frontend/package.json", R"({"scripts": {}})");
  giveToNobody({root + "/Dockerfile", root + "/frontend/package.json"});
  ASSERT_EQ(::chown((root + "/docker-compose.yml").c_str(), 0, kNobody), 0);  // the group alone differs
  RunResult result = run(root, answers('b'));
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(readFile(root + "/Dockerfile"), reference.at("Dockerfile"));
  EXPECT_EQ(readFile(root + "/docker-compose.yml"), reference.at("docker-compose.yml"));
  EXPECT_NE(readFile(root + "/frontend/package.json").find("\"proxy\": \"http://localhost:8800\""), std::string::npos);
  struct Owned {
    const char* path;
    uid_t uid;
    gid_t gid;
  };
  for (const Owned& owned : {Owned{"Dockerfile", kNobody, kNobody}, Owned{"docker-compose.yml", 0, kNobody},
                             Owned{"frontend/package.json", kNobody, kNobody}}) {
    struct stat status {};
    ASSERT_EQ(::stat((root + "/" + owned.path).c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, owned.uid) << owned.path;
    EXPECT_EQ(status.st_gid, owned.gid) << owned.path;
  }
  EXPECT_TRUE(noTemporaryFileIn(root));
  EXPECT_TRUE(noTemporaryFileIn(root + "/frontend"));
}

// ----------------------------------------------- links that lead nowhere

// A dangling link at a guarded path counts as missing. The two ignore lists
// and the two editor files are written through it, creating the file it
// names, or reported when that file's folder is missing; at .vscode no
// folder can be made where the link's name stands, so it and the two
// editor files below it are reported.
TEST(DanglingLinks, AtEachGuardedPath) {
  const auto reference = referenceFiles('a');
  struct Case {
    std::string link;                   // below the project folder
    std::string target;                 // as the link holds it
    std::string made;                   // the file that appears through the link, or ""
    std::vector<std::string> reported;  // the English lines, with ROOT for the project folder
  };
  const std::vector<Case> cases = {
      {".gitignore", "kept/gitignore", "kept/gitignore", {}},
      {".dockerignore", "kept/dockerignore", "kept/dockerignore", {}},
      {".vscode/tasks.json", "../kept/tasks.json", "kept/tasks.json", {}},
      {".vscode/launch.json", "../kept/launch.json", "kept/launch.json", {}},
      {".gitignore",
       "gone/gitignore",
       "",
       {"Error writing .gitignore: open ROOT/.gitignore: No such file or directory"}},
      {".dockerignore",
       "gone/dockerignore",
       "",
       {"Error writing .dockerignore: open ROOT/.dockerignore: No such file or directory"}},
      {".vscode/tasks.json",
       "../gone/tasks.json",
       "",
       {"Error writing tasks.json: open ROOT/.vscode/tasks.json: No such file or directory"}},
      {".vscode/launch.json",
       "../gone/launch.json",
       "",
       {"Error writing launch.json: open ROOT/.vscode/launch.json: No such file or directory"}},
      {".vscode",
       "kept/vscode",
       "",
       {"Error creating .vscode directory: mkdir ROOT/.vscode: File exists",
        "Error writing tasks.json: open ROOT/.vscode/tasks.json: No such file or directory",
        "Error writing launch.json: open ROOT/.vscode/launch.json: No such file or directory"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link + " -> " + c.target);
    TempDir dir;
    const std::string root = fs::canonical(dir.path).string();
    fs::create_directories(root + "/kept");
    fs::create_directories(fs::path(root + "/" + c.link).parent_path());
    ASSERT_EQ(::symlink(c.target.c_str(), (root + "/" + c.link).c_str()), 0);

    RunResult result = run(root, answers('a'));
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    std::string lines;
    for (std::string line : c.reported) lines += line.replace(line.find("ROOT"), 4, root) + "\n";
    EXPECT_TRUE(endsWith(result.out, concat(kSmallStart, lines, kSmallDone))) << result.out;
    EXPECT_TRUE(isSymlink(root + "/" + c.link)) << "the link stays";
    if (c.made.empty()) {
      EXPECT_TRUE(entriesIn(root + "/kept").empty());
      EXPECT_FALSE(exists(root + "/gone"));
    } else {
      EXPECT_EQ(readFile(root + "/" + c.made), reference.at(c.link));
    }
  }
}

// ---------------------------------------------- paths of the wrong kind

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

// ------------------------------------------------ tools that cannot run

TEST(BrokenTools, AnNpmThatCannotRunIsReportedForEachCommandAndTheRunGoesOn) {
  struct Case {
    const char* what;
    void (*make)(const std::string& npm);
    std::map<std::string, std::string> env;
    std::string line;
  };
  auto signalLine = [](int number) {
    return "Fehler beim Ausführen des Befehls npm: signal: " + std::string(::strsignal(number)) + "\n";
  };
  const std::vector<Case> cases = {
      {"a directory", [](const std::string& npm) { fs::create_directories(npm); }, {}, notFound("npm")},
      {"not executable",
       [](const std::string& npm) {
         writeFile(npm, "#!/bin/sh\nexit 0\n");
         ::chmod(npm.c_str(), 0644);
       },
       {},
       notFound("npm")},
      {"killed by SIGSEGV", nullptr, {{"STANDIN_SCRIPT_npm", "kill -SEGV $$"}}, signalLine(SIGSEGV)},
      {"killed by SIGABRT", nullptr, {{"STANDIN_SCRIPT_npm", "kill -ABRT $$"}}, signalLine(SIGABRT)},
      // The program ignores SIGPIPE itself; its children must not.
      {"killed by SIGPIPE", nullptr, {{"STANDIN_SCRIPT_npm", "kill -PIPE $$"}}, signalLine(SIGPIPE)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string tools = fs::path(dir.path).parent_path().string() + "/tools";
    makeStandIns(tools, {"npx", "rm"});
    if (c.make != nullptr) {
      c.make(tools + "/npm");
    } else {
      makeStandIns(tools, {"npm"});
    }
    auto env = c.env;
    env["PATH"] = tools;
    RunResult result = run(dir.path, answers('a'), {.env = env});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(endsWith(result.out, concat(kSmallStart, c.line, c.line, c.line, kSmallDone))) << result.out;
    EXPECT_TRUE(isRegularFile(dir.path + "/Dockerfile"));
    EXPECT_TRUE(isRegularFile(dir.path + "/.vscode/launch.json"));
  }
}

// ------------------------------------------------------ the search path

// An empty entry stands for the current folder and a relative entry is
// taken relative to it; a program found there is not run. Entries are
// tried in order, so an absolute entry before them finds the program first.
TEST(SearchPath, EmptyAndRelativeEntries) {
  struct Case {
    std::string searchPath;  // TOOLS stands for the absolute stand-in folder
    bool runs;
  };
  const std::vector<Case> cases = {
      {"tools", false},
      {"./tools", false},
      {"tools/", false},
      {"../project/tools", false},
      {"::", false},
      {"/nonexistent::/nonexistent", false},
      {"missing:tools:TOOLS", false},
      {"missing:empty::TOOLS", false},  // the current folder holds npx too
      {"missing:empty:TOOLS", true},    // relative entries without npx are passed over
      {"TOOLS:tools:", true},
      {"dir-named-npx:TOOLS", true},  // a folder named npx is no program
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.searchPath);
    TempDir dir;
    makeStandIns(dir.path + "/tools", {"npx"});
    makeStandIns(dir.path, {"npx"});
    fs::create_directories(dir.path + "/empty");
    fs::create_directories(dir.path + "/dir-named-npx/npx");
    std::string searchPath = c.searchPath;
    if (auto at = searchPath.find("TOOLS"); at != std::string::npos) searchPath.replace(at, 5, standInDir());
    RunResult result = run(dir.path, answers('c'), {.env = {{"PATH", searchPath}}});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(endsWith(result.out, kReactNativeStart + (c.runs ? "" : relativeFound("npx")))) << result.out;
    EXPECT_EQ(loggedCommands(dir.path).size(), c.runs ? 1u : 0u);
  }
}

// ------------------------------------------- a frontend that was there

// create-react-app refuses a folder that holds files already, and may end
// well without making an app. The frontend's repository is removed, and the
// set-up files written, only where it made the app in this run.
TEST(ExistingFrontend, IsNotTheRunsToChangeWhereTheToolMadeNoApp) {
  struct Case {
    const char* what;
    bool frontendIsALink;  // to another project beside this one
    bool manifest;         // the frontend there holds one
    std::map<std::string, std::string> env;
    bool appMade;
  };
  const std::vector<Case> cases = {
      {"an earlier run's frontend, refused", false, true, {{"STANDIN_NO_APP", "1"}, {"STANDIN_EXIT_npx", "1"}}, false},
      {"a link to another project, refused", true, true, {{"STANDIN_NO_APP", "1"}, {"STANDIN_EXIT_npx", "1"}}, false},
      {"the tool ends well but leaves no manifest", false, false, {{"STANDIN_NO_APP", "1"}}, false},
      {"the tool made the app", false, false, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string other = fs::path(dir.path).parent_path().string() + "/other";
    const std::string frontend = c.frontendIsALink ? other : dir.path + "/frontend";
    if (!c.appMade) {
      fs::create_directories(frontend + "/.git");
      fs::create_directories(frontend + "/src");
      writeFile(frontend + "/.git/HEAD", "ref: refs/heads/main\n");
      if (c.manifest) writeFile(frontend + "/package.json", R"({"name":"mine","scripts":{}})");
      if (c.frontendIsALink) {
        ASSERT_EQ(::symlink(other.c_str(), (dir.path + "/frontend").c_str()), 0);
      }
    }
    auto env = c.env;
    env["STANDIN_SCRIPT_rm"] = "/bin/rm \"$@\"";  // removes for real
    RunResult result = run(dir.path, answers('b'), {.env = env});
    bool removed = false;
    for (const auto& command : loggedCommands(dir.path)) removed = removed || command.front() == "rm";
    EXPECT_EQ(removed, c.appMade);
    EXPECT_EQ(exists(frontend + "/.git"), !c.appMade);
    if (!c.appMade) {
      EXPECT_EQ(readFile(frontend + "/.git/HEAD"), "ref: refs/heads/main\n");
    }
    if (c.appMade) {
      EXPECT_TRUE(isRegularFile(frontend + "/tsconfig.json"));
      EXPECT_TRUE(isRegularFile(frontend + "/src/react-app-env.d.ts"));
    } else {
      // Just what was there, and no set-up file of the program's.
      std::set<std::string> before = {".git", "src"};
      if (c.manifest) before.insert("package.json");
      EXPECT_EQ(entriesIn(frontend), before);
      EXPECT_TRUE(fs::is_empty(frontend + "/src"));
    }
    if (c.appMade || c.manifest) {
      EXPECT_EQ(result.exitStatus, 0) << result.err;
      EXPECT_TRUE(endsWith(result.out, kMediumDone)) << result.out;
      EXPECT_NE(readFile(frontend + "/package.json").find("\"proxy\": \"http://localhost:8800\""), std::string::npos);
    } else {
      EXPECT_EQ(result.exitStatus, 2);
      EXPECT_TRUE(startsWith(result.err, "panic: open frontend/package.json: No such file or directory\n")) << result.err;
    }
  }
}

// ------------------------------------------------------------ stop signals

std::vector<std::string> strayFilesUnder(const std::string& root) {
  std::vector<std::string> stray;
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(root, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    if (it->path().filename().string().find(".projektstart-") != std::string::npos) stray.push_back(it->path());
  }
  return stray;
}

bool temporaryFileIn(const std::vector<std::string>& dirs) {
  for (const auto& dir : dirs) {
    std::error_code ignored;
    for (auto it = fs::directory_iterator(dir, ignored); it != fs::directory_iterator(); it.increment(ignored)) {
      if (it->path().filename().string().find(".projektstart-") != std::string::npos) return true;
    }
  }
  return false;
}

// The folders the small project writes into.
std::vector<std::string> writtenFolders(const std::string& root) {
  return {root, root + "/backend", root + "/backend/src", root + "/.vscode"};
}

// Sent the moment a temporary file is seen: it is gone with the program,
// which ends by the signal.
TEST(StopSignals, RemoveTheTemporaryFileAndEndTheProgramBySignal) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(::strsignal(signal));
    // A temporary file lives for moments only, so the signal often comes
    // after it has its final name: several runs are stopped while one is
    // seen.
    int caught = 0;
    for (int attempt = 0; attempt < 400 && caught < 20; ++attempt) {
      TempDir dir;
      std::atomic<bool> sent = false;
      RunSetup setup;
      setup.env = {{"PATH", noTools(dir)}};
      setup.whileRunning = [&](pid_t program, const std::atomic<bool>& ended) {
        while (!ended) {
          if (temporaryFileIn(writtenFolders(dir.path))) {
            sent = ::kill(program, signal) == 0;
            return;
          }
        }
      };
      RunResult result = run(dir.path, answers('a'), setup);
      EXPECT_EQ(strayFilesUnder(dir.path), std::vector<std::string>{});
      if (!sent) continue;
      // The program may have ended just before the signal came.
      if (result.exitStatus == 0) continue;
      ++caught;
      EXPECT_EQ(result.endSignal, signal) << result.out << result.err;
    }
    EXPECT_GT(caught, 0) << "no run was stopped while a temporary file existed";
  }
}

// Interrupts at random moments of the small and the medium project: none
// leaves a temporary file, and each ends by its signal or completes.
TEST(StopSignals, NoRandomInterruptLeavesATemporaryFile) {
  std::mt19937 random(20261221);
  const std::array<int, 3> signals = {SIGINT, SIGTERM, SIGHUP};
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int interrupted = 0;
  for (int round = 0; round < 200 && std::chrono::steady_clock::now() < giveUp; ++round) {
    TempDir dir;
    const int signal = signals[random() % 3];
    const auto delay = std::chrono::microseconds(random() % 6000);
    RunSetup setup;
    if (round % 2 == 0) setup.env = {{"PATH", noTools(dir)}};
    setup.whileRunning = [&](pid_t program, const std::atomic<bool>&) {
      std::this_thread::sleep_for(delay);
      ::kill(program, signal);
    };
    RunResult result = run(dir.path, answers(round % 4 < 2 ? 'a' : 'b'), setup);
    SCOPED_TRACE("round " + std::to_string(round) + ", " + ::strsignal(signal));
    EXPECT_EQ(strayFilesUnder(dir.path), std::vector<std::string>{});
    if (result.endSignal != 0) {
      ++interrupted;
      EXPECT_EQ(result.endSignal, signal);
    } else {
      EXPECT_TRUE(result.exitStatus == 0 || result.exitStatus == 2) << result.exitStatus << result.err;
    }
  }
  EXPECT_GT(interrupted, 0);
}

// ---------------------------------------------- a signal for the program

// SIGTERM or SIGHUP sent to the program alone while npm runs: npm gets it
// too, the program waits for its end and then ends by the signal. A second
// signal ends the program at once, even while npm holds on. SIGINT ends the
// program at once, as it always did; typed at a terminal it reaches npm too.
TEST(SignalToTheProgram, IsPassedOnToTheRunningChild) {
  struct Case {
    int signal;
    bool childHoldsOn;  // it notes the signal and goes on running
    int sent;           // how many times the signal is sent
    std::string childGets;
  };
  const std::vector<Case> cases = {
      {SIGTERM, false, 1, "got\nended\n"},
      {SIGHUP, false, 1, "got\nended\n"},
      {SIGTERM, true, 2, "got\n"},
      {SIGHUP, true, 2, "got\n"},
      {SIGINT, true, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(::strsignal(c.signal)) + (c.childHoldsOn ? ", the child holds on" : ""));
    TempDir dir;
    const std::string notes = fs::path(dir.path).parent_path().string() + "/child";
    // The first npm command waits to be stopped, away from the pipes the
    // test reads, so that only the program's own end ends the run.
    const std::string onSignal =
        c.childHoldsOn ? concat("echo got >> ", notes, "/got")
                       : concat("echo got >> ", notes, "/got; /bin/sleep 0.3; echo ended >> ", notes, "/got; exit 0");
    const std::string script = concat("if [ ! -e ", notes, "/pid ]; then exec >/dev/null 2>&1; echo $$ > ", notes,
                                      "/pid.new; trap '", onSignal, "' TERM HUP INT; /bin/mv ", notes, "/pid.new ",
                                      notes, "/pid; while :; do /bin/sleep 0.02; done; fi");
    fs::create_directories(notes);
    RunSetup setup;
    setup.env = {{"STANDIN_SCRIPT_npm", script}};
    setup.whileRunning = [&](pid_t program, const std::atomic<bool>&) {
      auto waitFor = [&](const std::string& path, const std::string& content) {
        for (int look = 0; look < 2000; ++look) {
          if (exists(path) && readFile(path).find(content) != std::string::npos) return true;
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
      };
      if (!waitFor(notes + "/pid", "\n")) return;
      ::kill(program, c.signal);
      if (c.sent == 2 && waitFor(notes + "/got", "got")) ::kill(program, c.signal);
    };
    RunResult result = run(dir.path, answers('a'), setup);
    const std::string got = exists(notes + "/got") ? readFile(notes + "/got") : "";
    if (exists(notes + "/pid")) ::kill(std::stoi(readFile(notes + "/pid")), SIGKILL);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.endSignal, c.signal) << result.out << result.err;
    EXPECT_EQ(got, c.childGets) << "the program ended after the child";
    EXPECT_EQ(result.out.find("Fehler"), std::string::npos) << result.out;
  }
}

// ------------------------------------------------------- a shell's limits

// The limit that a shell's ulimit sets, with SIGXFSZ at its default: a write
// past it fails as a write, with the file's line and the run going on, or
// with the fatal failure. bash counts the limit in units of 1024 bytes.
TEST(ShellLimits, AFileSizeLimitIsAWriteFailure) {
  struct Case {
    char option;
    bool dockerfileLinked;  // an earlier Dockerfile with a second name: written in place
    int exitStatus;
    std::string tail;  // of standard output (ROOT for the project folder) or, for status 2, the start of stderr
  };
  const std::vector<Case> cases = {
      {'a', false, 0,
       "Error writing tasks.json: write ROOT/.vscode/tasks.json: File too large\n"
       "Error writing launch.json: write ROOT/.vscode/launch.json: File too large\n" +
           kSmallDone},
      {'b', false, 2, "panic: write Dockerfile: File too large\n"},
      {'b', true, 2, "panic: write Dockerfile: File too large\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.option) + (c.dockerfileLinked ? " linked Dockerfile" : ""));
    TempDir dir;
    const std::string root = fs::canonical(dir.path).string();
    if (c.dockerfileLinked) {
      writeFile(root + "/Dockerfile", "FROM old\n");
      ASSERT_EQ(::link((root + "/Dockerfile").c_str(), (root + "/Dockerfile.kept").c_str()), 0);
    }
    RunSetup setup;
    setup.env = {{"PATH", noTools(dir)}};
    setup.shellFirst = "ulimit -f 1 || exit 99";
    RunResult result = run(root, answers(c.option), setup);
    EXPECT_EQ(result.endSignal, 0) << ::strsignal(result.endSignal);
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
    std::string tail = c.tail;
    for (auto at = tail.find("ROOT"); at != std::string::npos; at = tail.find("ROOT")) tail.replace(at, 4, root);
    if (c.exitStatus == 0) {
      EXPECT_TRUE(endsWith(result.out, tail)) << result.out;
    } else {
      EXPECT_TRUE(startsWith(result.err, tail)) << result.err;
      EXPECT_EQ(result.out.find("erfolgreich"), std::string::npos);
    }
    if (c.dockerfileLinked) {
      EXPECT_EQ(readFile(root + "/Dockerfile"), "FROM old\n");
      EXPECT_EQ(readFile(root + "/Dockerfile.kept"), "FROM old\n");
    } else if (c.option == 'b') {
      EXPECT_FALSE(exists(root + "/Dockerfile")) << "no file cut at the limit";
    } else {
      EXPECT_TRUE(fs::is_empty(root + "/.vscode")) << "no file cut at the limit";
    }
    EXPECT_EQ(strayFilesUnder(root), std::vector<std::string>{});
  }
}

// ------------------------------------- what a rename would not carry over

#if defined(__linux__)
// A POSIX access list as Linux keeps it in the attribute
// system.posix_acl_access: user::rw-, user:<user>:rw-, group::r--,
// mask::rw-, other::r--.
std::string accessListFor(uid_t user) {
  std::string list;
  auto add32 = [&](std::uint32_t value) {
    for (int k = 0; k < 4; ++k) list += static_cast<char>((value >> (8 * k)) & 0xff);
  };
  auto entry = [&](std::uint16_t tag, std::uint16_t permissions, std::uint32_t id) {
    add32(static_cast<std::uint32_t>(tag) | (static_cast<std::uint32_t>(permissions) << 16));
    add32(id);
  };
  add32(2);  // the format's version
  entry(0x01, 6, 0xffffffff);
  entry(0x02, 6, user);
  entry(0x04, 4, 0xffffffff);
  entry(0x10, 6, 0xffffffff);
  entry(0x20, 4, 0xffffffff);
  return list;
}

std::optional<std::string> attributeOf(const std::string& path, const std::string& name) {
  std::string value(4096, '\0');
  ssize_t n = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
  if (n < 0) return std::nullopt;
  value.resize(static_cast<std::size_t>(n));
  return value;
}

// Whether `user` may open `path` for writing, asked in a child of that user.
bool userMayWrite(uid_t user, const std::string& path) {
  pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(user) != 0 || ::setuid(user) != 0) ::_exit(2);
    ::_exit(::open(path.c_str(), O_WRONLY) >= 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Files with extended attributes or an access list are written in place:
// they are the same file afterwards, with what they carried, and a user the
// access list lets write still may.
TEST(Replace, AFileWithAttributesOrAnAccessListKeepsThem) {
  const auto reference = referenceFiles('a');
  struct Case {
    const char* what;
    std::string attribute;
    std::string value;
  };
  const std::vector<Case> cases = {
      {"a user attribute", "user.projektstart.test", "kept"},
      {"an access list", "system.posix_acl_access", accessListFor(kNobody)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string root = fs::canonical(dir.path).string();
    const std::string dockerfile = root + "/Dockerfile";
    writeFile(dockerfile, "old\n");
    if (::setxattr(dockerfile.c_str(), c.attribute.c_str(), c.value.data(), c.value.size(), 0) != 0) {
      GTEST_SKIP() << "this file system takes no " << c.what << ": " << std::strerror(errno);
    }
    struct stat before {};
    ASSERT_EQ(::stat(dockerfile.c_str(), &before), 0);
    RunResult result = run(root, answers('a'));
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(readFile(dockerfile), reference.at("Dockerfile"));
    EXPECT_EQ(attributeOf(dockerfile, c.attribute), c.value);
    struct stat after {};
    ASSERT_EQ(::stat(dockerfile.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same file";
    EXPECT_EQ(after.st_mode, before.st_mode);
    if (c.attribute == "system.posix_acl_access" && ::geteuid() == 0) {
      letNobodyPass(root);
      EXPECT_TRUE(userMayWrite(kNobody, dockerfile));
    }
    EXPECT_TRUE(noTemporaryFileIn(root));
  }
}
#endif

// A mount point cannot be renamed over: the file mounted there is written
// in place. Linux, as root: the test binds a file onto the Dockerfile.
TEST(Replace, AMountPointIsWrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting needs root";
  const auto reference = referenceFiles('a');
  TempDir dir;
  const std::string root = fs::canonical(dir.path).string();
  const std::string mounted = root + "/../mounted";
  writeFile(mounted, "FROM mounted\n");
  writeFile(root + "/Dockerfile", "FROM below\n");
  if (std::system(("mount --bind " + mounted + " " + root + "/Dockerfile 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "this system cannot bind-mount a file here";
  }
  RunResult result = run(root, answers('a'));
  const std::string seen = readFile(root + "/Dockerfile");
  EXPECT_EQ(std::system(("umount " + root + "/Dockerfile").c_str()), 0);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(seen, reference.at("Dockerfile"));
  EXPECT_EQ(readFile(mounted), reference.at("Dockerfile"));
  EXPECT_EQ(readFile(root + "/Dockerfile"), "FROM below\n");
  EXPECT_TRUE(noTemporaryFileIn(root));
}

// -------------------------------------------------- names near the limits

// A folder path of `length` bytes below `base`, made of long names.
std::string deepFolder(const std::string& base, std::size_t length) {
  std::string path = base;
  while (path.size() < length) {
    std::size_t room = length - path.size() - 1;
    path += "/" + std::string(std::min<std::size_t>(room, 200), 'd');
    fs::create_directory(path);
  }
  return path;
}

// Where the temporary name is too long, but the file's own name fits, the
// file is written all the same: in a folder whose path is close to the
// length limit (the workspace files, which are named by absolute paths),
// and through links to names close to the limit of one name.
TEST(LongNames, AFileWhoseTemporaryNameIsTooLongIsWritten) {
  const auto reference = referenceFiles('a');
  {
    SCOPED_TRACE("a folder path of 4070 bytes");
    TempDir dir;
    const std::string root = deepFolder(fs::canonical(dir.path).string(), 4070);
    RunResult result = run(root, answers('a'), {.env = {{"PATH", noTools(dir)}}});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out.find("Error"), std::string::npos) << result.out;
    for (const char* file : {".gitignore", ".dockerignore", ".vscode/tasks.json", ".vscode/launch.json"}) {
      EXPECT_EQ(readFile(root + "/" + file), reference.at(file)) << file;
    }
    EXPECT_EQ(strayFilesUnder(root), std::vector<std::string>{});
  }
  {
    SCOPED_TRACE("links to names of 250 bytes");
    struct Link {
      const char* name;
      char targetLetter;  // the target is kept/ and 250 of these
      bool targetThere;
    };
    const std::vector<Link> links = {
        {"Dockerfile", 'a', true}, {"docker-compose.yml", 'b', false}, {".gitignore", 'c', false}};
    TempDir dir;
    const std::string root = fs::canonical(dir.path).string();
    fs::create_directories(root + "/kept");
    for (const Link& link : links) {
      const std::string target = "kept/" + std::string(250, link.targetLetter);
      if (link.targetThere) writeFile(concat(root, "/", target), "old\n");
      ASSERT_EQ(::symlink(target.c_str(), concat(root, "/", link.name).c_str()), 0);
    }
    RunResult result = run(root, answers('a'), {.env = {{"PATH", noTools(dir)}}});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out.find("Error"), std::string::npos) << result.out;
    for (const Link& link : links) {
      EXPECT_TRUE(isSymlink(root + "/" + link.name)) << link.name;
      EXPECT_EQ(readFile(root + "/kept/" + std::string(250, link.targetLetter)), reference.at(link.name)) << link.name;
    }
    EXPECT_EQ(strayFilesUnder(root), std::vector<std::string>{});
  }
}

// ------------------------------------------- a full disk, written in place

// A manifest of one page on a file system of its own that is full: its
// written form needs a second page. Where it is written in place, the space
// is reserved before the old content is overwritten, so it stays whole.
// Linux, as root: the test mounts a small tmpfs itself.
TEST(FullDisk, AManifestWrittenInPlaceStaysWhole) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  struct Case {
    const char* what;
    // Makes the manifest one that is written in place; gives why it cannot.
    std::string (*inPlace)(const std::string& manifest);
  };
  const std::vector<Case> cases = {
    {"a second name",
     [](const std::string& manifest) {
       return ::link(manifest.c_str(), (manifest + ".kept").c_str()) == 0 ? "" : std::string(std::strerror(errno));
     }},
    {"another owner",
     [](const std::string& manifest) {
       return ::chown(manifest.c_str(), kNobody, kNobody) == 0 ? "" : std::string(std::strerror(errno));
     }},
#if defined(__linux__)
    {"an attribute",
     [](const std::string& manifest) {
       return ::setxattr(manifest.c_str(), "user.projektstart.test", "kept", 4, 0) == 0
                  ? ""
                  : "this tmpfs takes no user attributes: " + std::string(std::strerror(errno));
     }},
#endif
  };
  std::string manifestText = R"({"scripts":{},"files":[)";
  for (int k = 0; k < 700; ++k) manifestText += k == 0 ? "\"a\"" : ",\"a\"";
  manifestText += "]}";
  ASSERT_LT(manifestText.size(), 4096u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string frontend = dir.path + "/frontend";
    fs::create_directories(frontend);
    if (std::system(("mount -t tmpfs -o size=64k projektstart-test " + frontend + " 2>/dev/null").c_str()) != 0) {
      GTEST_SKIP() << "this system cannot mount a tmpfs here";
    }
    const std::string manifest = frontend + "/package.json";
    writeFile(manifest, manifestText);
    if (std::string cannot = c.inPlace(manifest); !cannot.empty()) {
      EXPECT_EQ(std::system(("umount " + frontend).c_str()), 0);
      GTEST_SKIP() << cannot;
    }
    {
      std::ofstream filler(frontend + "/filler", std::ios::binary);
      const std::string page(4096, 'f');
      while (filler.write(page.data(), static_cast<std::streamsize>(page.size()))) filler.flush();
    }
    RunResult result = run(dir.path, answers('b'), {.env = {{"PATH", noTools(dir)}}});
    const std::string after = readFile(manifest);
    const bool stray = !noTemporaryFileIn(frontend);
    EXPECT_EQ(std::system(("umount " + frontend).c_str()), 0);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_TRUE(startsWith(result.err, "panic: write frontend/package.json: No space left on device\n")) << result.err;
    EXPECT_EQ(after, manifestText);
    EXPECT_FALSE(stray);
  }
}

// ---------------------------------------------------- a limit on memory

// A manifest too large for the memory the program may use ends the run with
// the fatal failure, and leaves it untouched.
TEST(MemoryLimit, AManifestTooLargeForMemoryIsTheFatalFailure) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's shadow memory does not fit an address-space limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the address sanitizer's shadow memory does not fit an address-space limit";
#endif
#endif
  TempDir dir;
  fs::create_directories(dir.path + "/frontend");
  std::string manifest = R"({"scripts":{},"many":[[])";
  for (int k = 1; k < 3000000; ++k) manifest += ",[]";
  manifest += "]}";
  writeFile(dir.path + "/frontend/package.json", manifest);
  RunSetup setup;
  setup.env = {{"PATH", noTools(dir)}};
  setup.addressSpaceLimit = rlim_t{128} << 20;  // enough for the program, not for the document
  RunResult result = run(dir.path, answers('b'), setup);
  EXPECT_EQ(result.endSignal, 0) << ::strsignal(result.endSignal);
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_TRUE(startsWith(result.err,
                         "panic: frontend/package.json: Cannot allocate memory\n\n"
                         "stopped in modifyPackageJSONProxy\n"))
      << result.err;
  EXPECT_TRUE(isRegularFile(dir.path + "/Dockerfile")) << "the program got as far as the manifest";
  EXPECT_TRUE(readFile(dir.path + "/frontend/package.json") == manifest) << "the manifest is untouched";
  EXPECT_TRUE(noTemporaryFileIn(dir.path + "/frontend"));
}

// ------------------------------------------------- special files as manifest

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
    RunResult result = run(dir.path, answers('b'), {.env = {{"PATH", noTools(dir)}}, .limit = std::chrono::seconds(10)});
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_TRUE(startsWith(result.err, "panic: open frontend/package.json: not a regular file\n")) << result.err;
    for (const char* file : {".gitignore", ".dockerignore", ".vscode"}) EXPECT_FALSE(exists(dir.path + "/" + file));
  }
}

// ------------------------------------------------------ links planted by others

// With fs.protected_symlinks set, the system refuses to follow a link that
// another user planted in a sticky folder anyone may write to; so does the
// program, with the same failure as the open's, as root too.
TEST(PlantedLinks, AreRefusedAsAnOrdinaryOpenRefusesThem) {
  if (::geteuid() != 0) GTEST_SKIP() << "planting a link of another user needs root";
  if (readFile("/proc/sys/fs/protected_symlinks") != "1\n") {
    GTEST_SKIP() << "fs.protected_symlinks is off on this machine";
  }
  struct Case {
    std::string link;  // in a sticky folder anyone may write to
    bool targetThere;
  };
  const std::vector<Case> cases = {
      {"Dockerfile", true},
      {"Dockerfile", false},
      {"frontend/package.json", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link + (c.targetThere ? "" : ", leading nowhere"));
    TempDir dir;
    const std::string root = fs::canonical(dir.path).string();
    const std::string victim = root + "/../victim";
    fs::create_directories(root + "/frontend");
    if (c.targetThere) writeFile(victim, R"({"scripts": {}, "victim's": true})");
    const std::string link = root + "/" + c.link;
    ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(fs::path(link).parent_path().c_str(), 01777), 0);
    RunResult result = run(root, answers('b'), {.env = {{"PATH", noTools(dir)}}});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_TRUE(startsWith(result.err, "panic: open " + c.link + ": Permission denied\n")) << result.err;
    if (c.targetThere) {
      EXPECT_EQ(readFile(victim), R"({"scripts": {}, "victim's": true})");
    } else {
      EXPECT_FALSE(exists(victim));
    }
    EXPECT_TRUE(isSymlink(link));
  }
}

}  // namespace
}  // namespace e2e
