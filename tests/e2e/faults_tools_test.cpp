// The package tools and how they are found:
//   BrokenTools       an npm that cannot run or dies by a signal
//   SearchPath        empty and relative entries of the search path
//   ExistingFrontend  a frontend that was there before create-react-app ran
// Shared fixtures are in faults.h.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "faults.h"

namespace e2e {
namespace {

// ----------------------------------------------------- tools that cannot run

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

// ----------------------------------------------------------- the search path

std::string relativeFound(const std::string& name) {
  return "Fehler beim Ausführen des Befehls " + name + ": exec: \"" + name +
         "\": cannot run executable found relative to current directory\n";
}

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

// ------------------------------------------------- a frontend that was there

// create-react-app refuses a folder that holds files already, and may end
// well without making an app. The set-up files are written only where it
// made the app in this run. The frontend's repository is removed wherever
// nothing was at frontend/.git before the run, whatever the tool did: a
// frontend that held the user's own repository keeps it (create-react-app
// accepts one that holds nothing else), and where the tool made nothing
// the removal finds nothing.
TEST(ExistingFrontend, IsNotTheRunsToChangeWhereTheToolMadeNoApp) {
  struct Case {
    const char* what;
    bool frontendBefore;   // a frontend with its repository and sources is there
    bool frontendIsALink;  // ... as a link to another project beside this one
    bool manifest;         // ... and it holds one
    std::map<std::string, std::string> env;
    bool appMade;
    bool onlyARepository = false;  // the frontend there holds only its .git
  };
  const std::map<std::string, std::string> refused = {{"STANDIN_NO_APP", "1"}, {"STANDIN_EXIT_npx", "1"}};
  const std::vector<Case> cases = {
      {"an earlier run's frontend, refused", true, false, true, refused, false},
      {"a link to another project, refused", true, true, true, refused, false},
      {"the tool ends well but leaves no manifest", true, false, false, {{"STANDIN_NO_APP", "1"}}, false},
      {"no frontend, and the tool fails", false, false, false, refused, false},
      {"no frontend, and the tool ends well but makes nothing", false, false, false, {{"STANDIN_NO_APP", "1"}}, false},
      {"the tool made the app", false, false, false, {}, true},
      {"the tool made the app beside the user's repository", false, false, false, {}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string other = fs::path(dir.path).parent_path().string() + "/other";
    const std::string frontend = c.frontendIsALink ? other : dir.path + "/frontend";
    if (c.frontendBefore) {
      fs::create_directories(frontend + "/.git");
      fs::create_directories(frontend + "/src");
      writeFile(frontend + "/.git/HEAD", "ref: refs/heads/main\n");
      if (c.manifest) writeFile(frontend + "/package.json", R"({"name":"mine","scripts":{}})");
      if (c.frontendIsALink) {
        ASSERT_EQ(::symlink(other.c_str(), (dir.path + "/frontend").c_str()), 0);
      }
    }
    if (c.onlyARepository) {
      fs::create_directories(frontend + "/.git");
      writeFile(frontend + "/.git/HEAD", "ref: refs/heads/main\n");
    }
    const bool usersRepository = c.frontendBefore || c.onlyARepository;
    auto env = c.env;
    env["STANDIN_SCRIPT_rm"] = "/bin/rm \"$@\"";  // removes for real
    RunResult result = run(dir.path, answers('b'), {.env = env});
    using Commands = std::vector<std::vector<std::string>>;
    Commands removals;
    for (const auto& command : loggedCommands(dir.path)) {
      if (command.front() == "rm") removals.push_back(command);
    }
    const Commands removal = {{"rm", "-rf", "./frontend/.git"}};
    EXPECT_EQ(removals, usersRepository ? Commands{} : removal);
    EXPECT_EQ(exists(frontend + "/.git"), usersRepository);
    if (usersRepository) {
      EXPECT_EQ(readFile(frontend + "/.git/HEAD"), "ref: refs/heads/main\n");
    }
    if (c.appMade) {
      EXPECT_TRUE(isRegularFile(frontend + "/tsconfig.json"));
      EXPECT_TRUE(isRegularFile(frontend + "/src/react-app-env.d.ts"));
    } else if (c.frontendBefore) {
      // Just what was there, and no set-up file of the program's.
      std::set<std::string> before = {".git", "src"};
      if (c.manifest) before.insert("package.json");
      EXPECT_EQ(entriesIn(frontend), before);
      EXPECT_TRUE(fs::is_empty(frontend + "/src"));
    } else {
      EXPECT_FALSE(exists(frontend));
    }
    if (c.appMade || c.manifest) {
      EXPECT_EQ(result.exitStatus, 0) << result.err;
      EXPECT_TRUE(endsWith(result.out, kMediumDone)) << result.out;
      EXPECT_NE(readFile(frontend + "/package.json").find("\"proxy\": \"http://localhost:8800\""), std::string::npos);
    } else {
      EXPECT_EQ(result.exitStatus, 2);
      EXPECT_TRUE(startsWith(result.err, "panic: open frontend/package.json: No such file or directory\n"))
          << result.err;
    }
  }
}

}  // namespace
}  // namespace e2e
