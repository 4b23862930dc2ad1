// The repository of a finished project: which folder and paths the plan of
// each generator gives it, its three commands as the plan shows them, and
// the steps that follow from each answer git gives (walked by the recording
// run).

#include "git.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "generators.h"
#include "recording_steps.h"
#include "sample.h"
#include "support.h"

namespace {

using support::RecordingSteps;
using support::WorkingFolder;
using Lines = std::vector<std::string>;

TEST(RepositoryFor, AWebProjectIsTheRootWithWhatItsGeneratorLaysDown) {
  WorkingFolder folder;
  const Config config = support::sampleConfig("express");
  const std::string root = std::filesystem::current_path().string();
  const Repository small = repositoryFor(planSteps(initializeSmallWebProject(config), root), root);
  EXPECT_EQ(small.Folder, "");
  EXPECT_EQ(small.Paths,
            (Lines{"backend", "Dockerfile", "docker-compose.yml", ".vscode", ".gitignore", ".dockerignore"}));
  const Repository medium = repositoryFor(planSteps(initializeMediumProject(config), root), root);
  EXPECT_EQ(medium.Folder, "");
  EXPECT_EQ(medium.Paths, (Lines{"frontend", "backend", "docker-compose.yml", "Dockerfile", ".vscode", ".gitignore",
                                 ".dockerignore"}));
}

TEST(RepositoryFor, TheReactNativeAppIsItsOwnRepositoryAndTheFolderAroundItGetsNone) {
  WorkingFolder folder;
  const std::string root = std::filesystem::current_path().string();
  for (bool ours : {false, true}) {
    const Repository app = repositoryFor(planSteps(initializeReactNativeProject(ours), root), root);
    EXPECT_EQ(app.Folder, "MyReactNativeApp");
    EXPECT_EQ(app.Paths, Lines{"."});
    EXPECT_TRUE(app.Kept.empty());
  }
  // An app's folder that was there before the run is none of the run's.
  std::filesystem::create_directory("MyReactNativeApp");
  const Repository there = repositoryFor(planSteps(initializeReactNativeProject(true), root), root);
  EXPECT_EQ(there.Folder, "MyReactNativeApp");
  EXPECT_TRUE(there.Paths.empty());
}

// What was in the folder before the run stays out of the first commit, and
// what the run lays down goes in: each case lays down `there` first, then
// works out the repository of a small and of a medium project.
TEST(RepositoryFor, KeepsOutWhatWasThereBeforeTheRun) {
  struct Case {
    const char* name;
    std::function<void()> there;
    Lines smallPaths;
    Lines smallKept;
    Lines mediumPaths;
    Lines mediumKept;
  };
  const Lines small = {"backend", "Dockerfile", "docker-compose.yml", ".vscode", ".gitignore", ".dockerignore"};
  const Lines medium = {"frontend", "backend",    "docker-compose.yml", "Dockerfile",
                        ".vscode",  ".gitignore", ".dockerignore"};
  auto without = [](Lines paths, const std::string& left) {
    std::erase(paths, left);
    return paths;
  };
  namespace fs = std::filesystem;
  const std::vector<Case> cases = {
      {"nothing", [] {}, small, {}, medium, {}},
      {"the user's files in the project's folders and beside them",
       [] {
         fs::create_directories("backend");
         fs::create_directories(".vscode");
         support::writeFile("backend/credentials.json", "{}");
         support::writeFile(".vscode/settings.json", "{}");
         support::writeFile("notes.txt", "mine");
       },
       // .vscode comes with its first file, after the ignore lists.
       {"backend", "Dockerfile", "docker-compose.yml", ".gitignore", ".dockerignore", ".vscode"},
       {"backend/credentials.json", ".vscode/settings.json"},
       {"frontend", "backend", "docker-compose.yml", "Dockerfile", ".gitignore", ".dockerignore", ".vscode"},
       {"backend/credentials.json", ".vscode/settings.json"}},
      {"files that the run replaces, deeper down too",
       [] {
         fs::create_directories("backend/src");
         support::writeFile("Dockerfile", "FROM mine");
         support::writeFile("backend/tsconfig.json", "{}");
         support::writeFile("backend/src/index.ts", "mine");
         support::writeFile("backend/src/we*ird [name]", "mine");
       },
       without(small, "Dockerfile"),
       {"backend/tsconfig.json", "backend/src/index.ts", "backend/src/we*ird [name]"},
       without(medium, "Dockerfile"),
       {"backend/tsconfig.json", "backend/src/index.ts", "backend/src/we*ird [name]"}},
      {"a folder of the project that is a link",
       [] {
         fs::create_directories("../elsewhere/src/static");
         fs::create_directory_symlink("../elsewhere", "backend");
       },
       without(small, "backend"),
       {},
       without(medium, "backend"),
       {}},
      {"a folder of the project that is a repository of its own",
       [] {
         fs::create_directories("backend/.git");
         fs::create_directories("frontend/.git");
       },
       without(small, "backend"),
       {},
       without(without(medium, "backend"), "frontend"),
       {}},
      {"the tool's folder, empty", [] { fs::create_directories("frontend"); }, small, {}, medium, {}},
      {"the tool's folder with the user's files",
       [] {
         fs::create_directories("frontend/src");
         support::writeFile("frontend/package.json", "{}");
         support::writeFile("frontend/src/App.tsx", "mine");
       },
       small,
       {},
       medium,
       {"frontend/package.json", "frontend/src/App.tsx"}},
  };
  const Config config = support::sampleConfig("express");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkingFolder folder;
    fs::create_directory("project");
    ASSERT_EQ(::chdir("project"), 0);
    c.there();
    const std::string root = fs::current_path().string();
    const Repository smallProject = repositoryFor(planSteps(initializeSmallWebProject(config), root), root);
    EXPECT_EQ(smallProject.Folder, "");
    EXPECT_EQ(smallProject.Paths, c.smallPaths);
    EXPECT_EQ(smallProject.Kept, c.smallKept);
    const Repository mediumProject = repositoryFor(planSteps(initializeMediumProject(config), root), root);
    EXPECT_EQ(mediumProject.Paths, c.mediumPaths);
    EXPECT_EQ(mediumProject.Kept, c.mediumKept);
  }
}

TEST(RepositoryFor, TakesEachTopLevelEntryOnceAndNothingOutsideTheRoot) {
  WorkingFolder folder;
  auto step = [](StepAction action, const std::string& path, const std::string& toolFolder = "") {
    PlannedStep planned;
    planned.Action = action;
    planned.Path = path;
    planned.ToolFolder = toolFolder;
    return planned;
  };
  const std::vector<PlannedStep> plan = {
      step(StepAction::MakeFolder, "backend/src/static"),
      step(StepAction::RunCommand, "backend"),
      step(StepAction::RunCommand, ".", "frontend"),
      step(StepAction::NewFile, folder.path + "/.vscode/tasks.json"),
      step(StepAction::NewFile, "/elsewhere/file"),
      step(StepAction::EditFile, "./frontend/package.json"),
      step(StepAction::NewFile, "../beside/file"),
      step(StepAction::KeepFile, "kept"),
  };
  const Repository repository = repositoryFor(plan, folder.path);
  EXPECT_EQ(repository.Folder, "");
  EXPECT_EQ(repository.Paths, (Lines{"backend", "frontend", ".vscode"}));
  EXPECT_TRUE(repository.Kept.empty());
}

TEST(MakeRepository, ThePlanShowsTheThreeCommandsWithTheirConditions) {
  WorkingFolder folder;
  std::vector<Step> steps = makeRepository(
      {.Folder = "", .Paths = {"backend", "Dockerfile"}, .Kept = {"backend/.env", "backend/my notes"}}, "9.8.7");
  append(steps, makeRepository({.Folder = "MyReactNativeApp", .Paths = {"."}, .Kept = {}}, "9.8.7"), {});
  const auto plan = planSteps(steps, folder.path);
  EXPECT_EQ(planText(plan, folder.path),
            "  Befehl in . (nur wenn git im Suchpfad ist und der Projektordner in keinem Git-Arbeitsbaum liegt): "
            "git init -q\n"
            "  Befehl in . (nur wenn git init gelungen ist): git add -- backend Dockerfile "
            ":(exclude,literal)backend/.env ':(exclude,literal)backend/my notes'\n"
            "  Befehl in . (nur wenn git add gelungen ist und Git den Namen und die E-Mail-Adresse kennt): "
            "git commit -q -m 'Projekt angelegt mit projektstart 9.8.7'\n"
            "  Befehl in MyReactNativeApp (nur wenn git im Suchpfad ist und MyReactNativeApp in keinem "
            "Git-Arbeitsbaum liegt): git init -q\n"
            "  Befehl in MyReactNativeApp (nur wenn git init gelungen ist): git add -- .\n"
            "  Befehl in MyReactNativeApp (nur wenn git add gelungen ist und Git den Namen und die E-Mail-Adresse "
            "kennt): git commit -q -m 'Projekt angelegt mit projektstart 9.8.7'\n");
}

// The steps after each answer, for a repository in the project root.
struct AnswerCase {
  const char* name;
  std::map<std::string, bool, std::less<>> answers;
  Lines there;  // of the paths to add, those there when the run gets to git
  bool gitFails;
  Lines steps;
};

TEST(MakeRepository, TakesTheStepsThatFollowFromGitsAnswers) {
  const std::string git = "ask: git im Suchpfad: ja";
  const std::string free = "ask: der Projektordner in einem Git-Arbeitsbaum: nein";
  const std::string something = "ask: etwas da von dem, was der Lauf anlegen sollte: ja";
  const std::string init =
      "runCommand: in .: git init -q (wenn git im Suchpfad ist und der Projektordner in keinem Git-Arbeitsbaum "
      "liegt: ja)";
  const std::string add =
      "runCommand: in .: git add -- backend Dockerfile :(exclude,literal)backend/.env (wenn git init gelungen ist: "
      "ja)";
  const std::string who = "ask: Git kennt Namen und E-Mail-Adresse: ja";
  const std::string commit =
      "runCommand: in .: git commit -q -m Projekt angelegt mit projektstart 1.2.3 (wenn git add gelungen ist und "
      "Git den Namen und die E-Mail-Adresse kennt: ja)";
  // A conditional step that the chain reached shows its condition untaken.
  const std::string noCommit =
      "runCommand: in .: git commit -q -m Projekt angelegt mit projektstart 1.2.3 (wenn git add gelungen ist und "
      "Git den Namen und die E-Mail-Adresse kennt: nein)";
  const std::string made =
      "announce: Git-Repository angelegt, erster Commit: \"Projekt angelegt mit projektstart 1.2.3\".\n";
  const std::string noIdentity =
      "reportFailure: Git-Repository angelegt und die Dateien vorgemerkt, aber kein Commit: Git kennt deinen "
      "Namen und deine E-Mail-Adresse nicht. Einstellen mit git config --global user.name \"Dein Name\" und git "
      "config --global user.email \"du@example.com\", dann committen mit git commit -m \"Projekt angelegt mit "
      "projektstart 1.2.3\"";
  const std::string noInit =
      "runCommand: in .: git init -q (wenn git im Suchpfad ist und der Projektordner in keinem Git-Arbeitsbaum liegt: "
      "nein)";
  const std::string noAdd =
      "runCommand: in .: git add -- backend Dockerfile :(exclude,literal)backend/.env (wenn git init gelungen ist: "
      "nein)";
  const Lines both = {"backend", "Dockerfile"};
  const std::vector<AnswerCase> cases = {
      {"a folder of its own", {}, both, false, {git, free, something, init, add, who, commit, made}},
      {"no git",
       {{"git im Suchpfad", false}},
       both,
       false,
       {"ask: git im Suchpfad: nein",
        "reportFailure: Kein Git-Repository angelegt: git ist nicht im Suchpfad (PATH), das Projekt bleibt, wie es "
        "ist."}},
      {"inside a work tree",
       {{"der Projektordner in einem Git-Arbeitsbaum", true}},
       both,
       false,
       {git, "ask: der Projektordner in einem Git-Arbeitsbaum: ja",
        "announce: Kein neues Git-Repository: der Projektordner liegt schon in einem Git-Arbeitsbaum, dort wird "
        "nichts hinzugefügt oder committet.\n"}},
      {"no identity",
       {{"Git kennt Namen und E-Mail-Adresse", false}},
       both,
       false,
       {git, free, something, init, add, "ask: Git kennt Namen und E-Mail-Adresse: nein", noIdentity, noCommit}},
      {"a path that a failed step left out",
       {},
       {"backend"},
       false,
       {git, free, something, init,
        "runCommand: in .: git add -- backend :(exclude,literal)backend/.env (wenn git init gelungen ist: ja)", who,
        commit, made}},
      // Without a path to name, git would add all of the folder.
      {"every path left out",
       {},
       {},
       false,
       {git, free, "ask: etwas da von dem, was der Lauf anlegen sollte: nein",
        "reportFailure: Kein Git-Repository angelegt: nichts von dem, was der Lauf anlegen sollte, ist da.", noInit}},
      {"git init fails", {}, both, true, {git, free, something, init, noAdd}},
  };
  for (const AnswerCase& each : cases) {
    WorkingFolder folder;
    for (const std::string& path : each.there) support::writeFile(path, "");
    RecordingSteps steps(
        {}, each.gitFails ? std::set<std::string, std::less<>>{"git"} : std::set<std::string, std::less<>>{});
    // git's own answers as the case says, else as the plan assumes them;
    // what is there, as the disk says.
    steps.answers = {{"git im Suchpfad", true},
                     {"der Projektordner in einem Git-Arbeitsbaum", false},
                     {"Git kennt Namen und E-Mail-Adresse", true}};
    for (const auto& [question, answer] : each.answers) steps.answers[question] = answer;
    steps.asksPredicates = true;
    steps.take(makeRepository({.Folder = "", .Paths = {"backend", "Dockerfile"}, .Kept = {"backend/.env"}}, "1.2.3"));
    EXPECT_EQ(steps.taken, each.steps) << each.name;
  }
  // A run that lays down nothing that was not there asks git nothing.
  RecordingSteps nothing;
  nothing.take(makeRepository({.Folder = "", .Paths = {}, .Kept = {}}, "1.2.3"));
  EXPECT_EQ(nothing.taken,
            Lines{"reportFailure: Kein Git-Repository angelegt: was der Lauf anlegt, war schon vor ihm da."});
}

TEST(MakeRepository, TheAppsRepositoryIsInItsFolderAndSaysHowToCommitThere) {
  RecordingSteps made;
  made.answers = {{"Git kennt Namen und E-Mail-Adresse", false}};
  made.take(makeRepository({.Folder = "MyReactNativeApp", .Paths = {"."}, .Kept = {}}, "1.2.3"));
  const std::string init =
      "runCommand: in MyReactNativeApp: git init -q (wenn git im Suchpfad ist und MyReactNativeApp in keinem "
      "Git-Arbeitsbaum liegt: ja)";
  const std::string noIdentity =
      "reportFailure: Git-Repository angelegt und die Dateien vorgemerkt, aber kein Commit: Git kennt deinen Namen "
      "und deine E-Mail-Adresse nicht. Einstellen mit git config --global user.name \"Dein Name\" und git config "
      "--global user.email \"du@example.com\", dann committen mit git -C MyReactNativeApp commit -m \"Projekt "
      "angelegt mit projektstart 1.2.3\"";
  const std::string noCommit =
      "runCommand: in MyReactNativeApp: git commit -q -m Projekt angelegt mit projektstart 1.2.3 (wenn git add "
      "gelungen ist und Git den Namen und die E-Mail-Adresse kennt: nein)";
  EXPECT_EQ(made.taken, (Lines{"ask: git im Suchpfad: ja", "ask: MyReactNativeApp da: ja",
                               "ask: MyReactNativeApp in einem Git-Arbeitsbaum: nein",
                               "ask: etwas da von dem, was der Lauf anlegen sollte: ja", init,
                               "runCommand: in MyReactNativeApp: git add -- . (wenn git init gelungen ist: ja)",
                               "ask: Git kennt Namen und E-Mail-Adresse: nein", noIdentity, noCommit}));

  RecordingSteps missing;
  missing.answers = {{"MyReactNativeApp da", false}};
  missing.take(makeRepository({.Folder = "MyReactNativeApp", .Paths = {"."}, .Kept = {}}, "1.2.3"));
  EXPECT_EQ(missing.taken, (Lines{"ask: git im Suchpfad: ja", "ask: MyReactNativeApp da: nein",
                                  "reportFailure: Kein Git-Repository angelegt: MyReactNativeApp ist nicht da."}));
}

}  // namespace
