// Symbolic links the program meets:
//   DanglingLinks  links that lead nowhere, at each guarded path
//   PlantedLinks   links planted by another user in a sticky folder
// Shared fixtures are in faults.h.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "faults.h"

namespace e2e {
namespace {

// --------------------------------------------------- links that lead nowhere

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

// --------------------------------------------------- links planted by others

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
