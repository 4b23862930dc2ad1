// The repository of a finished project: which folder and paths the plan of
// each generator gives it, the three commands as a dry run plans them, and
// what a real run does in each case, with the stand-in as git.

#include "git.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "generators.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using support::readFile;
using support::readStandInLog;
using support::ScratchDir;

using Commands = std::vector<std::vector<std::string>>;

// Runs `what` in `folder` with PATH and STANDIN_LOG set as given, and gives
// what it wrote to standard output.
std::string inFolder(const std::string& folder, const std::string& searchPath, const std::string& log,
                     const std::function<void()>& what) {
  const std::string previous = fs::current_path().string();
  const std::string savedPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  ::setenv("PATH", searchPath.c_str(), 1);
  ::setenv("STANDIN_LOG", log.c_str(), 1);
  const std::string outPath = fs::path(log).parent_path() / "stdout.txt";
  const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int keep = ::dup(1);
  ::dup2(out, 1);
  if (::chdir(folder.c_str()) == 0) what();
  ::dup2(keep, 1);
  ::close(keep);
  ::close(out);
  if (::chdir(previous.c_str()) != 0) ADD_FAILURE() << "cannot return to " << previous;
  ::setenv("PATH", savedPath.c_str(), 1);
  ::unsetenv("STANDIN_LOG");
  ::unsetenv("STANDIN_SCRIPT_git");
  return readFile(outPath);
}

// The plan of a generator, made in an empty folder.
std::vector<PlannedStep> planOf(const std::function<void(Steps&)>& generator, const ScratchDir& dir) {
  Steps steps{.DryRun = true};
  fs::create_directory(dir / "project");
  inFolder(dir / "project", "", dir / "log", [&] { generator(steps); });
  return steps.Plan;
}

TEST(RepositoryFor, AWebProjectIsTheRootWithWhatItsGeneratorLaysDown) {
  ScratchDir dir;
  Config config{
      .DirName = "shop", .ServerChoice = "express", .BackendPort = 8800, .NginxPort = 80, .FrontendPort = 3000};
  const std::string root = fs::canonical(dir.path).string() + "/project";
  const Repository small =
      repositoryFor(planOf([&](Steps& steps) { initializeSmallWebProject(steps, config); }, dir), root);
  EXPECT_EQ(small.Folder, "");
  EXPECT_EQ(small.Paths, (std::vector<std::string>{"backend", "Dockerfile", "docker-compose.yml", ".vscode",
                                                   ".gitignore", ".dockerignore"}));
  const Repository medium =
      repositoryFor(planOf([&](Steps& steps) { initializeMediumProject(steps, config); }, dir), root);
  EXPECT_EQ(medium.Folder, "");
  EXPECT_EQ(medium.Paths, (std::vector<std::string>{"frontend", "backend", "docker-compose.yml", "Dockerfile",
                                                    ".vscode", ".gitignore", ".dockerignore"}));
}

TEST(RepositoryFor, TheReactNativeAppIsItsOwnRepositoryAndTheRootGetsNone) {
  ScratchDir dir;
  const Repository app = repositoryFor(planOf([](Steps& steps) { initializeReactNativeProject(steps); }, dir),
                                       fs::canonical(dir.path).string() + "/project");
  EXPECT_EQ(app.Folder, "MyReactNativeApp");
  EXPECT_TRUE(app.Paths.empty());
}

TEST(RepositoryFor, TakesEachTopLevelEntryOnceAndNothingOutsideTheRoot) {
  std::vector<PlannedStep> plan(6);
  plan[0] = {.Action = StepAction::MakeFolder, .Path = "backend/src/static"};
  plan[1] = {.Action = StepAction::RunCommand, .Path = "backend"};
  plan[2] = {.Action = StepAction::RunCommand, .Path = ".", .ToolFolder = "frontend"};
  plan[3] = {.Action = StepAction::NewFile, .Path = "/work/p/.vscode/tasks.json"};
  plan[4] = {.Action = StepAction::NewFile, .Path = "/elsewhere/file"};
  plan[5] = {.Action = StepAction::EditFile, .Path = "./frontend/package.json"};
  const Repository repository = repositoryFor(plan, "/work/p");
  EXPECT_EQ(repository.Folder, "");
  EXPECT_EQ(repository.Paths, (std::vector<std::string>{"backend", "frontend", ".vscode"}));
}

TEST(MakeRepository, ADryRunPlansTheThreeCommandsWithTheirConditions) {
  Steps steps{.DryRun = true};
  makeRepository(steps, {.Folder = "", .Paths = {"backend", "Dockerfile"}}, "9.8.7");
  makeRepository(steps, {.Folder = "MyReactNativeApp", .Paths = {}}, "9.8.7");
  EXPECT_EQ(planText(steps.Plan, "/p"),
            "  Befehl in . (nur wenn git im Suchpfad ist und der Projektordner in keinem Git-Arbeitsbaum liegt): "
            "git init -q\n"
            "  Befehl in . (nur wenn git init gelungen ist): git add -A -- backend Dockerfile\n"
            "  Befehl in . (nur wenn git add gelungen ist und Git den Namen und die E-Mail-Adresse kennt): "
            "git commit -q -m 'Projekt angelegt mit projektstart 9.8.7'\n"
            "  Befehl in MyReactNativeApp (nur wenn git im Suchpfad ist und MyReactNativeApp in keinem "
            "Git-Arbeitsbaum liegt): git init -q\n"
            "  Befehl in MyReactNativeApp (nur wenn git init gelungen ist): git add -A\n"
            "  Befehl in MyReactNativeApp (nur wenn git add gelungen ist und Git den Namen und die E-Mail-Adresse "
            "kennt): git commit -q -m 'Projekt angelegt mit projektstart 9.8.7'\n");
  EXPECT_FALSE(steps.SomethingFailed);
}

// What the stand-in git answers: each case a shell text run for every call,
// with the subcommand in $1. Unless told otherwise it ends with status 0,
// which for rev-parse means "inside a work tree".
constexpr const char* kNoWorkTree = "[ \"$1\" = rev-parse ] && exit 128;";

struct RealRunCase {
  const char* name;
  std::string script;
  bool withGit;
  Commands commands;
  std::string output;
  bool failed;
};

TEST(MakeRepository, ARealRunAsksGitAndTakesTheStepsThatFollowFromItsAnswers) {
  const Commands asked = {{"git", "rev-parse", "--is-inside-work-tree"}};
  const std::vector<std::string> init = {"git", "init", "-q"};
  const std::vector<std::string> add = {"git", "add", "-A", "--", "backend", ".gitignore"};
  const std::vector<std::string> author = {"git", "var", "GIT_AUTHOR_IDENT"};
  const std::vector<std::string> committer = {"git", "var", "GIT_COMMITTER_IDENT"};
  const std::vector<std::string> commit = {"git", "commit", "-q", "-m", "Projekt angelegt mit projektstart 1.2.3"};
  const std::string noIdentity =
      "Git-Repository angelegt und die Dateien vorgemerkt, aber kein Commit: Git kennt deinen Namen und deine "
      "E-Mail-Adresse nicht. Einstellen mit git config --global user.name \"Dein Name\" und git config --global "
      "user.email \"du@example.com\", dann committen mit git commit -m \"Projekt angelegt mit projektstart "
      "1.2.3\"\n";
  const std::vector<RealRunCase> cases = {
      {"a folder of its own",
       kNoWorkTree,
       true,
       {asked[0], init, add, author, committer, commit},
       "Git-Repository angelegt, erster Commit: \"Projekt angelegt mit projektstart 1.2.3\".\n",
       false},
      {"inside a work tree", "", true, asked,
       "Kein neues Git-Repository: der Projektordner liegt schon in einem Git-Arbeitsbaum, dort wird nichts "
       "hinzugefügt oder committet.\n",
       false},
      {"no author",
       std::string(kNoWorkTree) + "[ \"$2\" = GIT_AUTHOR_IDENT ] && exit 128;",
       true,
       {asked[0], init, add, author},
       noIdentity,
       true},
      {"no committer",
       std::string(kNoWorkTree) + "[ \"$2\" = GIT_COMMITTER_IDENT ] && exit 128;",
       true,
       {asked[0], init, add, author, committer},
       noIdentity,
       true},
      {"git init fails",
       std::string(kNoWorkTree) + "[ \"$1\" = init ] && exit 1;",
       true,
       {asked[0], init},
       "Fehler beim Ausführen des Befehls git: exit status 1\n",
       true},
      {"git add fails",
       std::string(kNoWorkTree) + "[ \"$1\" = add ] && exit 128;",
       true,
       {asked[0], init, add},
       "Fehler beim Ausführen des Befehls git: exit status 128\n",
       true},
      {"git commit fails",
       std::string(kNoWorkTree) + "[ \"$1\" = commit ] && exit 1;",
       true,
       {asked[0], init, add, author, committer, commit},
       "Fehler beim Ausführen des Befehls git: exit status 1\n",
       true},
      {"no git",
       "",
       false,
       {},
       "Kein Git-Repository angelegt: git ist nicht im Suchpfad (PATH), das Projekt bleibt, wie es ist.\n",
       true},
  };
  for (const RealRunCase& each : cases) {
    ScratchDir dir;
    fs::create_directories(dir / "project/backend");
    support::writeFile(dir / "project/.gitignore", "");
    if (each.withGit) support::makeStandIns(dir / "tools", {"git"});
    ::setenv("STANDIN_SCRIPT_git", each.script.c_str(), 1);
    Steps steps;
    // Dockerfile is not there (anymore): the commit takes what is.
    const std::string output = inFolder(dir / "project", dir / "tools", dir / "log", [&] {
      makeRepository(steps, {.Folder = "", .Paths = {"backend", "Dockerfile", ".gitignore"}}, "1.2.3");
    });
    EXPECT_EQ(readStandInLog(dir / "log"), each.commands) << each.name;
    EXPECT_EQ(output, each.output) << each.name;
    EXPECT_EQ(steps.SomethingFailed, each.failed) << each.name;
    EXPECT_TRUE(steps.Plan.empty()) << each.name;
  }
}

TEST(MakeRepository, TheAppsRepositoryIsMadeInItsFolderAndTakesAllOfIt) {
  ScratchDir dir;
  fs::create_directories(dir / "project/MyReactNativeApp");
  support::makeStandIns(dir / "tools", {"git"});
  // Where each call runs, after the call itself.
  const std::string script = std::string("printf 'in\\t%s\\n' \"${PWD##*/}\" >>\"$STANDIN_LOG\";") + kNoWorkTree +
                             "[ \"$2\" = GIT_AUTHOR_IDENT ] && exit 128;";
  ::setenv("STANDIN_SCRIPT_git", script.c_str(), 1);
  Steps steps;
  const std::string output = inFolder(dir / "project", dir / "tools", dir / "log", [&] {
    makeRepository(steps, {.Folder = "MyReactNativeApp", .Paths = {}}, "1.2.3");
  });
  const std::vector<std::string> there = {"in", "MyReactNativeApp"};
  EXPECT_EQ(readStandInLog(dir / "log"), (Commands{{"git", "rev-parse", "--is-inside-work-tree"},
                                                   there,
                                                   {"git", "init", "-q"},
                                                   there,
                                                   {"git", "add", "-A"},
                                                   there,
                                                   {"git", "var", "GIT_AUTHOR_IDENT"},
                                                   there}));
  EXPECT_NE(output.find("dann committen mit git -C MyReactNativeApp commit -m \"Projekt angelegt mit projektstart "
                        "1.2.3\"\n"),
            std::string::npos)
      << output;
}

TEST(MakeRepository, AnAppThatWasNotMadeGetsNoRepository) {
  ScratchDir dir;
  fs::create_directories(dir / "project");
  support::makeStandIns(dir / "tools", {"git"});
  Steps steps;
  const std::string output = inFolder(dir / "project", dir / "tools", dir / "log", [&] {
    makeRepository(steps, {.Folder = "MyReactNativeApp", .Paths = {}}, "1.2.3");
  });
  EXPECT_EQ(output, "Kein Git-Repository angelegt: MyReactNativeApp ist nicht da.\n");
  EXPECT_TRUE(readStandInLog(dir / "log").empty());
  EXPECT_TRUE(steps.SomethingFailed);
}

}  // namespace
