// --git and the next steps through the built program, with the stand-in as
// git beside the stand-in npm, npx and rm: the commands of the normal case
// and their order after everything else, a missing identity, git missing,
// a folder inside a work tree, the React Native app's own folder, the plan,
// --strict; and the block of next steps only after a run with answer
// options.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using Commands = std::vector<std::vector<std::string>>;

// A folder with the stand-in as git, made once per test process.
const std::string& gitDir() {
  // Both statics are set up on the first call, dir before made, whose initialiser needs the path.
  // The reference returned stays good because the folder object lives until the process ends.
  static const support::ScratchDir dir{"e2e-git"};
  static const bool made = [] {
    makeStandIns(dir.path, {"git"});
    return true;
  }();
  (void)made;
  return dir.path;
}

// PATH with the stand-ins and git.
std::map<std::string, std::string> withGit(const std::string& script) {
  return {{"PATH", standInDir() + ":" + gitDir()}, {"STANDIN_SCRIPT_git", script}};
}

// The stand-in git ends with status 0 unless told otherwise, which for
// rev-parse means "inside a work tree".
const std::string kOwnFolder = "[ \"$1\" = rev-parse ] && exit 128;";
// The two conditions run one after the other: rev-parse ends with 128, then "git var
// GIT_AUTHOR_IDENT", where the name is the second argument, does too. init and add match neither
// and succeed.
const std::string kNoAuthor = kOwnFolder + "[ \"$2\" = GIT_AUTHOR_IDENT ] && exit 128;";

const Args kSmall = {"--kind", "a", "--name", "shop", "--server", "express", "--yes", "--git"};
const std::string kMessage = "Projekt angelegt mit projektstart " PROJEKTSTART_VERSION;
const std::string kMade = "Git-Repository angelegt, erster Commit: \"" + kMessage + "\".\n";
const std::string kSmallNextSteps =
    "\n"
    "Nächste Schritte im Projektordner:\n"
    "  (cd backend && npm run dev)                         # Backend in der Entwicklung: http://localhost:8800\n"
    "  docker build -t shop .                              # Image bauen\n"
    "  docker run --init --rm -p 127.0.0.1:8800:8800 shop  # Image starten: http://localhost:8800\n"
    "  docker network create Backend                       # einmal: das Netz, an dem Traefik die Container findet\n"
    "  docker compose up -d                                # mit Compose hinter Traefik starten\n"
    "  code .                                              # im Editor öffnen\n";

// The git commands of a run, in their order.
Commands gitCommands(const std::string& cwd) {
  // Lines of the log that a script writes itself, such as the "in" lines of the React Native test,
  // start with another word and drop out here.
  Commands found;
  for (const auto& command : loggedCommands(cwd)) {
    if (command.front() == "git") found.push_back(command);
  }
  return found;
}

const Commands kAsked = {{"git", "--version"}, {"git", "rev-parse", "--is-inside-work-tree"}};
const std::vector<std::string> kInit = {"git", "init", "-q"};
// The first commit holds the state file of a run with answer options too.
const std::vector<std::string> kAdd = {"git",
                                       "add",
                                       "--",
                                       "backend",
                                       "Dockerfile",
                                       "docker-compose.yml",
                                       ".vscode",
                                       ".gitignore",
                                       ".dockerignore",
                                       ".projektstart.json"};
// The author is asked first. If that fails, the committer is not asked, which is why the case
// without an identity ends with kWho[0].
const Commands kWho = {{"git", "var", "GIT_AUTHOR_IDENT"}, {"git", "var", "GIT_COMMITTER_IDENT"}};
const std::vector<std::string> kCommit = {"git", "commit", "-q", "-m", kMessage};

TEST(Git, AFinishedProjectIsCommittedAfterEverythingElseThenTheNextStepsFollow) {
  TempDir dir;
  const RunResult result = run(dir.path, "", {.env = withGit(kOwnFolder), .args = kSmall});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(plainText(result.out), kSmallStart + kSmallDone + kMade + kSmallNextSteps);
  const Commands all = loggedCommands(dir.path);
  const Commands wanted = {kAsked[0], kAsked[1], kInit, kAdd, kWho[0], kWho[1], kCommit};
  ASSERT_GE(all.size(), wanted.size());
  EXPECT_EQ(Commands(all.end() - static_cast<std::ptrdiff_t>(wanted.size()), all.end()), wanted)
      << "the git commands, last";
  EXPECT_EQ(gitCommands(dir.path), wanted);
}

// Every outcome but the commit and a work tree around the folder is a failed
// step of the run: it ends with the account of it and status 3, and with
// --strict it stops there, one line naming the step, no next steps.
TEST(Git, EachAnswerOfGitLeadsToItsStepsAndItsOneLine) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    Commands commands;
    std::string line;
    std::string failedStep;  // a part of the failed step as the account names it; "" where none failed
    std::string reason;      // what went wrong, after it
  };
  const std::string noIdentity =
      "Git kennt deinen Namen und deine E-Mail-Adresse nicht. Einstellen mit git config --global user.name \"Dein "
      "Name\" und git config --global user.email \"du@example.com\", dann committen mit git commit -m \"" +
      kMessage + "\"";
  const std::string noGit = "git ist nicht im Suchpfad (PATH), das Projekt bleibt, wie es ist.";
  const std::vector<Case> cases = {
      {"no identity",
       withGit(kNoAuthor),
       {kAsked[0], kAsked[1], kInit, kAdd, kWho[0]},
       "Git-Repository angelegt und die Dateien vorgemerkt, aber kein Commit: " + noIdentity + "\n",
       "„Git-Repository angelegt und die Dateien vorgemerkt, aber kein Commit“",
       noIdentity},
      {"git missing", {}, {}, "Kein Git-Repository angelegt: " + noGit + "\n", "„Kein Git-Repository angelegt“", noGit},
      {"inside a work tree", withGit(""), kAsked,
       "Kein neues Git-Repository: der Projektordner liegt schon in einem Git-Arbeitsbaum, dort wird nichts "
       "hinzugefügt oder committet.\n",
       "", ""},
      {"git init fails",
       withGit(kOwnFolder + "[ \"$1\" = init ] && exit 1;"),
       {kAsked[0], kAsked[1], kInit},
       "Fehler beim Ausführen des Befehls git: exit status 1\n",
       ": git init -q“",
       "exit status 1"},
      {"git commit fails",
       withGit(kOwnFolder + "[ \"$1\" = commit ] && exit 1;"),
       {kAsked[0], kAsked[1], kInit, kAdd, kWho[0], kWho[1], kCommit},
       "Fehler beim Ausführen des Befehls git: exit status 1\n",
       ": git commit -q -m '" + kMessage + "'“",
       "exit status 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool failed = !c.failedStep.empty();
    for (bool strict : {false, true}) {
      TempDir dir;
      Args args = kSmall;
      if (strict) args.emplace_back("--strict");
      const RunResult result = run(dir.path, "", {.env = c.env, .args = args});
      EXPECT_EQ(result.exitStatus, failed ? 3 : 0) << "strict " << strict;
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(gitCommands(dir.path), c.commands);
      const std::vector<std::string> account = failedSteps(plainText(result.out));
      ASSERT_EQ(account.size(), failed ? 1U : 0U) << plainText(result.out);
      if (failed) {
        EXPECT_NE(account[0].find(c.failedStep + ": " + c.reason), std::string::npos) << account[0];
        EXPECT_TRUE(account[0].ends_with(c.reason)) << account[0];
      }
      if (!strict || !failed) {
        EXPECT_EQ(beforeNextSteps(plainText(result.out)), concat(kSmallStart, kSmallDone, c.line));
        EXPECT_NE(plainText(result.out).find(kSmallNextSteps), std::string::npos) << plainText(result.out);
        continue;
      }
      // --strict stops there: one line names the step, no next steps follow.
      const std::string said = concat(kSmallStart, kSmallDone, c.line);
      const std::string last =
          beforeNextSteps(plainText(result.out)).substr(std::min(said.size(), plainText(result.out).size()));
      EXPECT_EQ(plainText(result.out).substr(0, said.size()), said);
      EXPECT_NE(last.find(c.failedStep), std::string::npos) << last;
      const std::string tail = "; mit --strict wird nichts Weiteres ausgeführt oder geschrieben. Abbruch.\n";
      EXPECT_TRUE(last.ends_with(tail)) << last;
      EXPECT_EQ(std::count(last.begin(), last.end(), '\n'), 1) << last;
      EXPECT_EQ(plainText(result.out).find(kNextStepsHeading), std::string::npos);
    }
  }
}

TEST(Git, TheReactNativeAppIsItsOwnRepositoryAndItsToolMakesNone) {
  TempDir dir;
  auto env = withGit(R"(printf 'in\t%s\n' "${PWD##*/}" >>"$STANDIN_LOG";)" + kOwnFolder);
  const RunResult result = run(dir.path, "", {.env = env, .args = {"--kind", "c", "--name", "app", "--git"}});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(plainText(result.out),
            kReactNativeStart + "Git-Repository angelegt in MyReactNativeApp, erster Commit: \"" + kMessage + "\".\n" +
                "\n"
                "Nächste Schritte im Projektordner:\n"
                "  (cd MyReactNativeApp && npm start)  # Metro, der Bundler der App: http://localhost:8081\n"
                "  code MyReactNativeApp               # im Editor öffnen\n");
  const std::vector<std::string> there = {"in", "MyReactNativeApp"};
  const std::vector<std::string> root = {"in", "project"};
  EXPECT_EQ(loggedCommands(dir.path), (Commands{{"npx", "@react-native-community/cli@21.1.2", "init",
                                                 "MyReactNativeApp", "--version", "0.87.1", "--skip-git-init"},
                                                {"git", "--version"},
                                                root,
                                                {"git", "rev-parse", "--is-inside-work-tree"},
                                                there,
                                                kInit,
                                                there,
                                                {"git", "add", "--", "."},
                                                there,
                                                kWho[0],
                                                there,
                                                kWho[1],
                                                there,
                                                kCommit,
                                                there}));

  // Without --git the tool makes its repository as it always did.
  TempDir without;
  run(without.path, "", {.env = env, .args = {"--kind", "c", "--name", "app"}});
  EXPECT_EQ(
      loggedCommands(without.path),
      (Commands{{"npx", "@react-native-community/cli@21.1.2", "init", "MyReactNativeApp", "--version", "0.87.1"}}));

  // An app that the tool did not make gets no repository, and neither of
  // the next steps, which need it; the account names both failures.
  TempDir failed;
  auto failing = withGit(kOwnFolder);
  failing["STANDIN_EXIT_npx"] = "1";
  failing["STANDIN_NO_APP"] = "1";
  const RunResult noApp = run(failed.path, "", {.env = failing, .args = {"--kind", "c", "--name", "app", "--git"}});
  EXPECT_EQ(noApp.exitStatus, 3);
  EXPECT_EQ(beforeNextSteps(plainText(noApp.out)),
            kReactNativeStart + "Fehler beim Ausführen des Befehls npx: exit status 1\n" +
                "Kein Git-Repository angelegt: MyReactNativeApp ist nicht da.\n");
  EXPECT_EQ(plainText(noApp.out).find(kNextStepsHeading), std::string::npos) << plainText(noApp.out);
  EXPECT_EQ(
      failedSteps(plainText(noApp.out)),
      (std::vector<std::string>{"„Befehl in .: npx @react-native-community/cli@21.1.2 init MyReactNativeApp --version "
                                "0.87.1 --skip-git-init“: exit status 1",
                                "„Kein Git-Repository angelegt“: MyReactNativeApp ist nicht da."}));
  EXPECT_EQ(gitCommands(failed.path), (Commands{{"git", "--version"}}));
}

TEST(Git, ThePlanShowsTheGitStepsLastAndRunsNone) {
  TempDir dir;
  Args args = kSmall;
  args.emplace_back("--dry-run");
  const RunResult result = run(dir.path, "", {.env = withGit(kOwnFolder), .args = args});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "");
  const std::string tail =
      "  Datei neu: .vscode/launch.json\n"
      "  Datei neu: .projektstart.json\n"
      "  Befehl in . (nur wenn git im Suchpfad ist und der Projektordner in keinem Git-Arbeitsbaum liegt): "
      "git init -q\n"
      "  Befehl in . (nur wenn git init gelungen ist): git add -- backend Dockerfile docker-compose.yml .vscode "
      ".gitignore .dockerignore .projektstart.json\n"
      "  Befehl in . (nur wenn git add gelungen ist und Git den Namen und die E-Mail-Adresse kennt): git commit -q "
      "-m '" +
      kMessage + "'\n";
  ASSERT_GE(plainText(result.out).size(), tail.size());
  EXPECT_EQ(plainText(result.out).substr(plainText(result.out).size() - tail.size()), tail);
  EXPECT_TRUE(loggedCommands(dir.path).empty());
  EXPECT_TRUE(entriesIn(dir.path).empty());
}

TEST(Git, WithoutTheSwitchNoGitRuns) {
  TempDir dir;
  Args args = kSmall;
  args.pop_back();
  const RunResult result = run(dir.path, "", {.env = withGit(kOwnFolder), .args = args});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(plainText(result.out), kSmallStart + kSmallDone + kSmallNextSteps);
  EXPECT_TRUE(gitCommands(dir.path).empty());
}

// ---------------------------------------------------------------- real git

// The git on the test's own PATH, or "" where there is none.
std::string realGit() {
  const char* searchPath = std::getenv("PATH");
  std::string_view rest = searchPath == nullptr ? "" : searchPath;
  while (!rest.empty()) {
    const std::string folder(rest.substr(0, rest.find(':')));
    rest.remove_prefix(std::min(rest.size(), folder.size() + 1));
    std::string candidate = folder + "/git";
    if (!folder.empty() && folder.front() == '/' && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// A folder with the real git, and a home without a Git configuration, made
// once per test process.
const support::ScratchDir& realGitDir() {
  static const support::ScratchDir dir{"e2e-real-git"};
  static const bool made = [] {
    fs::create_symlink(realGit(), dir.path + "/git");
    fs::create_directory(dir.path + "/home");
    return true;
  }();
  (void)made;
  return dir;
}

// The stand-ins and the real git on PATH, and a Git identity in the
// variables that git reads for it; no system or user configuration.
std::map<std::string, std::string> withRealGit() {
  return {{"PATH", standInDir() + ":" + realGitDir().path},
          {"HOME", realGitDir().path + "/home"},
          {"GIT_CONFIG_NOSYSTEM", "1"},
          {"GIT_AUTHOR_NAME", "Tess Ter"},
          {"GIT_AUTHOR_EMAIL", "tess@example.com"},
          {"GIT_COMMITTER_NAME", "Tess Ter"},
          {"GIT_COMMITTER_EMAIL", "tess@example.com"}};
}

// git run in `folder` with that environment and nothing else.
RunResult gitIn(const std::string& folder, const Args& args) {
  return run(folder, "", {.env = withRealGit(), .program = realGit(), .args = args});
}

// The files of the repository's first commit, one per line, as git lists
// them; with git's complaint where there is no such commit.
std::string committedFiles(const std::string& folder) {
  const RunResult listed = gitIn(folder, {"ls-tree", "-r", "--name-only", "HEAD"});
  return plainText(listed.out) + listed.err;
}

// What is below `folder`: each path, and a file's content.
std::map<std::string, std::string> contentsBelow(const std::string& folder) {
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string path = fs::relative(entry.path(), folder).string();
    found[path] = entry.is_regular_file() ? readFile(entry.path().string()) : "(" + path + ")";
  }
  return found;
}

// What the small project's first commit holds, the state file included.
const std::string kSmallCommitted =
    ".dockerignore\n.gitignore\n.projektstart.json\n.vscode/launch.json\n.vscode/tasks.json\nDockerfile\n"
    "backend/jest.config.js\nbackend/package.json\nbackend/src/index.ts\nbackend/tsconfig.json\ndocker-compose.yml\n";

// Each variable with which git finds a repository, its index, objects or
// references elsewhere, pointed at another project's repository or at a
// folder that is not there: the project gets its own repository with its
// own first commit, and nothing of the other one changes.
TEST(Git, VariablesAroundTheRunThatPointGitElsewhereAreNotPassedOn) {
  if (realGit().empty()) GTEST_SKIP() << "no git on PATH";
  // The other project is the same project: its objects are the very ones
  // that the commit makes, which git would borrow rather than store.
  TempDir other;
  ASSERT_EQ(run(other.path, "", {.env = withRealGit(), .args = kSmall}).exitStatus, 0);
  ASSERT_EQ(committedFiles(other.path), kSmallCommitted);
  const std::string repository = other.path + "/.git";
  const std::string missing = other.root.path + "/not-there";
  struct Case {
    const char* variable;
    std::string value;
  };
  const std::vector<Case> cases = {
      {"GIT_DIR", repository},
      {"GIT_DIR", missing},
      {"GIT_WORK_TREE", other.path},
      {"GIT_INDEX_FILE", repository + "/index"},
      {"GIT_OBJECT_DIRECTORY", repository + "/objects"},
      {"GIT_OBJECT_DIRECTORY", missing},
      {"GIT_ALTERNATE_OBJECT_DIRECTORIES", repository + "/objects"},
      {"GIT_COMMON_DIR", repository},
      {"GIT_NAMESPACE", "other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
    const std::map<std::string, std::string> before = contentsBelow(other.path);
    TempDir dir;
    auto env = withRealGit();
    env[c.variable] = c.value;
    const RunResult result = run(dir.path, "", {.env = env, .args = kSmall});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(plainText(result.out), concat(kSmallStart, kSmallDone, kMade, kSmallNextSteps));
    EXPECT_TRUE(contentsBelow(other.path) == before) << "the other repository changed";
    EXPECT_FALSE(exists(missing));
    fs::remove_all(missing);
    EXPECT_EQ(committedFiles(dir.path), kSmallCommitted);
    // Every object in the project's own store, none borrowed.
    const RunResult checked = gitIn(dir.path, {"fsck", "--full", "--strict"});
    EXPECT_EQ(checked.exitStatus, 0) << plainText(checked.out) << checked.err;
  }
}

// The first commit holds what the run wrote and what its tools laid down,
// never what was in the folder before: each case lays down `there`, then a
// run with --git and the real git. npm lays down its manifest, its lock file
// and the packages, which the project's ignore list keeps out.
TEST(Git, TheFirstCommitHoldsWhatTheRunLaidDownAndNothingThatWasThere) {
  if (realGit().empty()) GTEST_SKIP() << "no git on PATH";
  struct Case {
    const char* name;
    char kind;
    std::map<std::string, std::string> there;  // path: content, or a folder where it ends in "/"
    std::string committed;
    std::string untracked;  // git status, the files left out
    std::map<std::string, std::string> env = {};
  };
  const std::string npmLaysDown =
      "case \"$1\" in init) echo '{}' >package.json ;; install) /bin/mkdir -p \"$3/node_modules/x\"; "
      "echo '{}' >\"$3/node_modules/x/index.js\"; echo '{}' >\"$3/package-lock.json\" ;; esac";
  const std::string small = kSmallCommitted.substr(0, kSmallCommitted.find("backend/")) +
                            "backend/jest.config.js\nbackend/package-lock.json\nbackend/package.json\n"
                            "backend/src/index.ts\nbackend/tsconfig.json\ndocker-compose.yml\n";
  const std::string medium =
      ".dockerignore\n.gitignore\n.projektstart.json\n.vscode/launch.json\n.vscode/tasks.json\nDockerfile\n"
      "backend/jest.config.js\nbackend/package-lock.json\nbackend/package.json\nbackend/src/index.ts\n"
      "backend/tsconfig.json\ndocker-compose.yml\nfrontend/.env.development\nfrontend/package-lock.json\n"
      "frontend/package.json\nfrontend/src/react-app-env.d.ts\nfrontend/tsconfig.json\n";
  auto without = [](std::string list, const std::string& line) { return list.erase(list.find(line), line.size()); };
  const std::vector<Case> cases = {
      {"nothing there", 'a', {}, small, ""},
      {"the user's files in the project's folders and beside them",
       'a',
       {{"backend/credentials.json", R"({"key": "secret"})"}, {".vscode/settings.json", "{}"}, {"notes.txt", "mine"}},
       small,
       "?? .vscode/settings.json\n?? backend/credentials.json\n?? notes.txt\n"},
      {"files that the run replaces or edits",
       'a',
       {{"Dockerfile", "FROM mine"}, {"backend/src/index.ts", "mine"}, {"backend/package.json", "{}"}},
       without(without(without(small, "Dockerfile\n"), "backend/src/index.ts\n"), "backend/package.json\n"),
       "?? Dockerfile\n?? backend/package.json\n?? backend/src/index.ts\n"},
      // The paths that keep the user's files out mean what they say.
      {"the user's files, with git told to read every path literally",
       'a',
       {{"backend/credentials.json", "{}"}, {"backend/*", "mine"}},
       small,
       "?? backend/*\n?? backend/credentials.json\n",
       {{"GIT_LITERAL_PATHSPECS", "1"}}},
      {"the tool's folder, empty", 'b', {{"frontend/", ""}}, medium, ""},
      {"the tool's folder with a file of the user's",
       'b',
       {{"frontend/notes.md", "mine"}, {"frontend/src/App.tsx", "mine"}},
       medium,
       "?? frontend/notes.md\n?? frontend/src/App.tsx\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const auto& [path, content] : c.there) {
      fs::create_directories(fs::path(dir.path + "/" + path).parent_path());
      if (!path.ends_with("/")) writeFile(dir.path + "/" + path, content);
    }
    auto env = withRealGit();
    env["STANDIN_SCRIPT_npm"] = npmLaysDown;
    env.insert(c.env.begin(), c.env.end());
    Args args = {"--kind", std::string(1, c.kind), "--name", "shop", "--server", "express",
                 "--yes",  "--overwrite",          "--git"};
    if (c.kind == 'b') args.insert(args.end(), {"--frontend", "cra"});
    const RunResult result = run(dir.path, "", {.env = env, .args = args});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_NE(plainText(result.out).find(kMade), std::string::npos) << plainText(result.out);
    EXPECT_EQ(committedFiles(dir.path), c.committed);
    const RunResult status = gitIn(dir.path, {"status", "--porcelain", "--untracked-files=all"});
    EXPECT_EQ(plainText(status.out), c.untracked);
    // What the run does not write stays as it was.
    const std::set<std::string> written = {"Dockerfile", "backend/src/index.ts", "backend/package.json"};
    for (const auto& [path, content] : c.there) {
      if (!path.ends_with("/") && !written.contains(path)) {
        EXPECT_EQ(readFile(dir.path + "/" + path), content) << path;
      }
    }
  }
}

TEST(NextSteps, FollowOnlyARunWithAnAnswerOption) {
  struct Case {
    Args args;
    std::string input;
    bool shown;
  };
  const std::vector<Case> cases = {
      {{}, "a\nshop\nexpress\n\n", false},
      {{"--git"}, "a\nshop\nexpress\n\n", false},
      {{"--strict", "--overwrite"}, "a\nshop\nexpress\n\n", false},
      {{"--name", "shop"}, "a\nexpress\n\n", true},
      {{"--server", "express"}, "a\nshop\n\n", true},
      {{"--kind", "a", "--name", "shop", "--server", "express", "--yes", "--dry-run"}, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    TempDir dir;
    const RunResult result = run(dir.path, c.input, {.env = withGit(""), .args = c.args});
    EXPECT_EQ(result.exitStatus, 0);
    const std::size_t block = plainText(result.out).find(kNextStepsHeading);
    if (c.shown) {
      ASSERT_NE(block, std::string::npos) << plainText(result.out);
      EXPECT_EQ(plainText(result.out).substr(block), kSmallNextSteps);
    } else {
      EXPECT_EQ(block, std::string::npos) << plainText(result.out);
    }
  }
}

}  // namespace
}  // namespace e2e
