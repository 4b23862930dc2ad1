// Faults around the program and what it promises then: a disk that fills
// up while a file is replaced, a project folder the user may not write to,
// symbolic links that lead nowhere, paths of the wrong kind, package tools
// that cannot run, and search paths with empty and relative entries.
//
// Linux only where unavoidable: the file-size limit stands in for a full
// disk, and the run as another user needs root (the tests run as root;
// as another user they run the program as themselves).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

#include "harness.h"

namespace e2e {
namespace fs = std::filesystem;
namespace {

const std::string kSmallStart = "Initialisiere ein kleines Webprojekt...\n";
const std::string kSmallDone = "Kleines Webprojekt erfolgreich initialisiert.\n";
const std::string kMediumDone = "Mittleres Projekt erfolgreich initialisiert.\n";
const std::string kReactNativeStart = "Initialisiere ein neues React Native Projekt...\n";

std::string answers(char option, const std::string& server = "express") {
  std::string input = std::string(1, option) + "\nshop-app\n";
  if (option != 'c') input += server + "\n\n";
  if (option == 'b') input += "\n\n";
  return input;
}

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
  RunResult run = runProgram(dir.path, answers(option));
  EXPECT_EQ(run.exitStatus, 0) << run.err;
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
  RunResult run = runProgramWith(dir.path, answers('a'), setup);
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_TRUE(startsWith(run.err, "panic: write backend/tsconfig.json: File too large\n")) << run.err;
  EXPECT_EQ(readFile(dir.path + "/backend/tsconfig.json"), "{\"old\": true}\n");
  EXPECT_EQ(entriesIn(dir.path + "/backend"), (std::set<std::string>{"src", "tsconfig.json"}))
      << "no temporary file is left";
  EXPECT_EQ(entriesIn(dir.path), std::set<std::string>{"backend"}) << "nothing after the failure";
  EXPECT_EQ(run.out.find("erfolgreich"), std::string::npos);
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
  RunResult run = runProgramWith(dir.path, answers('b'), setup);
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_TRUE(startsWith(run.err, "panic: write frontend/package.json: File too large\n")) << run.err;
  EXPECT_EQ(readFile(dir.path + "/frontend/package.json"), manifest);
  EXPECT_EQ(entriesIn(dir.path + "/frontend"),
            (std::set<std::string>{".env.development", "package.json", "tsconfig.json"}))
      << "no temporary file is left";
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
  RunResult run = runProgramWith(dir.path, answers('b'), setup);
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_TRUE(startsWith(run.err, "panic: write Dockerfile: File too large\n")) << run.err;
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
  RunResult run = runProgramWith(root, answers('a'), setup);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const std::string lines = "Error writing tasks.json: write " + root +
                            "/.vscode/tasks.json: File too large\n"
                            "Error writing launch.json: write " +
                            root + "/.vscode/launch.json: File too large\n";
  EXPECT_TRUE(endsWith(run.out, lines + kSmallDone)) << run.out;
  EXPECT_TRUE(fs::is_empty(root + "/.vscode")) << "neither a cut-short nor a temporary file";
  EXPECT_EQ(readFile(root + "/.gitignore"), reference.at(".gitignore"));

  RunResult next = runProgram(root, answers('a'), {{"PATH", noTools(dir)}});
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
  RunResult run = runProgram(dir.path, answers('b'));
  const std::string manifest = readFile(frontend + "/package.json");
  const auto entries = entriesIn(frontend);
  const bool srcEmpty = fs::is_empty(frontend + "/src");
  EXPECT_EQ(std::system(("umount " + frontend).c_str()), 0);

  EXPECT_EQ(run.exitStatus, 2);
  for (const char* file : {"tsconfig.json", "src/react-app-env.d.ts", ".env.development"}) {
    EXPECT_NE(run.out.find(std::string("Fehler beim Schreiben der Frontend-Konfiguration: write frontend/") + file +
                           ": No space left on device\n"),
              std::string::npos)
        << file << "\n"
        << run.out;
  }
  EXPECT_TRUE(startsWith(run.err, "panic: write frontend/package.json: No space left on device\n")) << run.err;
  EXPECT_EQ(manifest.find("\"proxy\""), std::string::npos) << "the manifest stays as the tool wrote it";
  EXPECT_EQ(entries, (std::set<std::string>{".git", "package.json", "src"})) << "no cut-short or temporary file";
  EXPECT_TRUE(srcEmpty);

  RunResult next = runProgram(dir.path, answers('b'));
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

  RunResult run = runProgramWith(root, answers('a'), setup);
  ::chmod(root.c_str(), 0755);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_TRUE(endsWith(run.out, notFound("npm") + unwritableFolderLines(root) + kSmallDone)) << run.out;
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
  RunResult run = runProgramWith(root, answers('a'), setup);
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_TRUE(startsWith(run.err, "panic: open Dockerfile: Permission denied\n")) << run.err;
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
  RunResult run = runProgramWith(root, answers('a'), setup);
  ::chmod(root.c_str(), 0755);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_TRUE(endsWith(run.out, notFound("npm") + unwritableFolderLines(root) + kSmallDone)) << run.out;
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
  RunResult run = runProgram(root, answers('a'));
  EXPECT_EQ(run.exitStatus, 0) << run.err;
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
  RunResult run = runProgram(root, answers('b'));
  EXPECT_EQ(run.exitStatus, 0) << run.err;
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

    RunResult run = runProgram(root, answers('a'));
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    std::string lines;
    for (std::string line : c.reported) lines += line.replace(line.find("ROOT"), 4, root) + "\n";
    EXPECT_TRUE(endsWith(run.out, concat(kSmallStart, lines, kSmallDone))) << run.out;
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
      RunResult run = runProgram(dir.path, answers(option));
      SCOPED_TRACE(std::string(1, option) + " " + (c.files.empty() ? c.folders[0] : c.files[0]));
      EXPECT_EQ(run.exitStatus, 0) << run.err;
      EXPECT_EQ(run.out.find("Error"), std::string::npos) << run.out;
      EXPECT_TRUE(endsWith(run.out, option == 'a' ? kSmallDone : kMediumDone));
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
    RunResult run = runProgram(dir.path, answers('b'), {{"PATH", tools}});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_TRUE(startsWith(run.err, c.panic)) << run.err;
    // The frontend configuration is written into a frontend folder, and
    // below a file named frontend it counts as present.
    EXPECT_EQ(run.out.find("Fehler beim Schreiben der Frontend-Konfiguration: open frontend/tsconfig.json"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("erfolgreich"), std::string::npos);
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
    RunResult run = runProgram(dir.path, answers('a'), env);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(endsWith(run.out, concat(kSmallStart, c.line, c.line, c.line, kSmallDone))) << run.out;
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
    RunResult run = runProgram(dir.path, answers('c'), {{"PATH", searchPath}});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(endsWith(run.out, kReactNativeStart + (c.runs ? "" : relativeFound("npx")))) << run.out;
    EXPECT_EQ(loggedCommands(dir.path).size(), c.runs ? 1u : 0u);
  }
}

}  // namespace
}  // namespace e2e
