// The repository of a finished project: which folder and paths the plan of
// each generator gives it, its three commands as the plan shows them, and
// the steps that follow from each answer git gives (recorded by the fake of
// the step interface).

#include "git.h"

#include <gtest/gtest.h>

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
  const Repository small =
      repositoryFor(planSteps([&](Steps& steps) { initializeSmallWebProject(steps, config); }), root);
  EXPECT_EQ(small.Folder, "");
  EXPECT_EQ(small.Paths,
            (Lines{"backend", "Dockerfile", "docker-compose.yml", ".vscode", ".gitignore", ".dockerignore"}));
  const Repository medium =
      repositoryFor(planSteps([&](Steps& steps) { initializeMediumProject(steps, config); }), root);
  EXPECT_EQ(medium.Folder, "");
  EXPECT_EQ(medium.Paths, (Lines{"frontend", "backend", "docker-compose.yml", "Dockerfile", ".vscode", ".gitignore",
                                 ".dockerignore"}));
}

TEST(RepositoryFor, TheReactNativeAppIsItsOwnRepositoryAndTheFolderAroundItGetsNone) {
  WorkingFolder folder;
  for (bool ours : {false, true}) {
    const Repository app = repositoryFor(planSteps([&](Steps& steps) { initializeReactNativeProject(steps, ours); }),
                                         std::filesystem::current_path().string());
    EXPECT_EQ(app.Folder, "MyReactNativeApp");
    EXPECT_TRUE(app.Paths.empty());
  }
}

TEST(RepositoryFor, TakesEachTopLevelEntryOnceAndNothingOutsideTheRoot) {
  auto step = [](StepAction action, const std::string& path, const std::string& toolFolder = "") {
    PlannedStep planned;
    planned.Action = action;
    planned.Path = path;
    planned.ToolFolder = toolFolder;
    return planned;
  };
  const std::vector<PlannedStep> plan = {
      step(StepAction::MakeFolder, "backend/src/static"), step(StepAction::RunCommand, "backend"),
      step(StepAction::RunCommand, ".", "frontend"),      step(StepAction::NewFile, "/work/p/.vscode/tasks.json"),
      step(StepAction::NewFile, "/elsewhere/file"),       step(StepAction::EditFile, "./frontend/package.json"),
  };
  const Repository repository = repositoryFor(plan, "/work/p");
  EXPECT_EQ(repository.Folder, "");
  EXPECT_EQ(repository.Paths, (Lines{"backend", "frontend", ".vscode"}));
}

TEST(MakeRepository, ThePlanShowsTheThreeCommandsWithTheirConditions) {
  WorkingFolder folder;
  const auto plan = planSteps([](Steps& steps) {
    makeRepository(steps, {.Folder = "", .Paths = {"backend", "Dockerfile"}}, "9.8.7");
    makeRepository(steps, {.Folder = "MyReactNativeApp", .Paths = {}}, "9.8.7");
  });
  EXPECT_EQ(planText(plan, folder.path),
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
}

// The steps after each answer, for a repository in the project root.
struct AnswerCase {
  const char* name;
  std::map<std::string, bool, std::less<>> answers;
  bool gitFails;
  Lines steps;
};

TEST(MakeRepository, TakesTheStepsThatFollowFromGitsAnswers) {
  const std::string git = "ask: git im Suchpfad: ja";
  const std::string free = "ask: der Projektordner in einem Git-Arbeitsbaum: nein";
  const std::string init =
      "runCommand: in .: git init -q (wenn git im Suchpfad ist und der Projektordner in keinem Git-Arbeitsbaum "
      "liegt: ja)";
  const std::string add = "runCommand: in .: git add -A -- backend Dockerfile (wenn git init gelungen ist: ja)";
  const std::string who = "ask: Git kennt Namen und E-Mail-Adresse: ja";
  const std::string commit =
      "runCommand: in .: git commit -q -m Projekt angelegt mit projektstart 1.2.3 (wenn git add gelungen ist und "
      "Git den Namen und die E-Mail-Adresse kennt: ja)";
  const Lines there = {"ask: backend da: ja", "ask: Dockerfile da: ja"};
  const std::string made =
      "announce: Git-Repository angelegt, erster Commit: \"Projekt angelegt mit projektstart 1.2.3\".\n";
  const std::string noIdentity =
      "reportFailure: Git-Repository angelegt und die Dateien vorgemerkt, aber kein Commit: Git kennt deinen "
      "Namen und deine E-Mail-Adresse nicht. Einstellen mit git config --global user.name \"Dein Name\" und git "
      "config --global user.email \"du@example.com\", dann committen mit git commit -m \"Projekt angelegt mit "
      "projektstart 1.2.3\"";
  const std::vector<AnswerCase> cases = {
      {"a folder of its own", {}, false, {git, free, init, there[0], there[1], add, who, commit, made}},
      {"no git",
       {{"git im Suchpfad", false}},
       false,
       {"ask: git im Suchpfad: nein",
        "reportFailure: Kein Git-Repository angelegt: git ist nicht im Suchpfad (PATH), das Projekt bleibt, wie es "
        "ist."}},
      {"inside a work tree",
       {{"der Projektordner in einem Git-Arbeitsbaum", true}},
       false,
       {git, "ask: der Projektordner in einem Git-Arbeitsbaum: ja",
        "announce: Kein neues Git-Repository: der Projektordner liegt schon in einem Git-Arbeitsbaum, dort wird "
        "nichts hinzugefügt oder committet.\n"}},
      {"no identity",
       {{"Git kennt Namen und E-Mail-Adresse", false}},
       false,
       {git, free, init, there[0], there[1], add, "ask: Git kennt Namen und E-Mail-Adresse: nein", noIdentity}},
      {"a path that a failed step left out",
       {{"Dockerfile da", false}},
       false,
       {git, free, init, there[0], "ask: Dockerfile da: nein",
        "runCommand: in .: git add -A -- backend (wenn git init gelungen ist: ja)", who, commit, made}},
      {"git init fails", {}, true, {git, free, init}},
  };
  for (const AnswerCase& each : cases) {
    RecordingSteps steps(
        {}, each.gitFails ? std::set<std::string, std::less<>>{"git"} : std::set<std::string, std::less<>>{});
    steps.answers = each.answers;
    makeRepository(steps, {.Folder = "", .Paths = {"backend", "Dockerfile"}}, "1.2.3");
    EXPECT_EQ(steps.taken, each.steps) << each.name;
  }
}

TEST(MakeRepository, TheAppsRepositoryIsInItsFolderAndSaysHowToCommitThere) {
  RecordingSteps made;
  made.answers = {{"Git kennt Namen und E-Mail-Adresse", false}};
  makeRepository(made, {.Folder = "MyReactNativeApp", .Paths = {}}, "1.2.3");
  const std::string init =
      "runCommand: in MyReactNativeApp: git init -q (wenn git im Suchpfad ist und MyReactNativeApp in keinem "
      "Git-Arbeitsbaum liegt: ja)";
  const std::string noIdentity =
      "reportFailure: Git-Repository angelegt und die Dateien vorgemerkt, aber kein Commit: Git kennt deinen Namen "
      "und deine E-Mail-Adresse nicht. Einstellen mit git config --global user.name \"Dein Name\" und git config "
      "--global user.email \"du@example.com\", dann committen mit git -C MyReactNativeApp commit -m \"Projekt "
      "angelegt mit projektstart 1.2.3\"";
  EXPECT_EQ(made.taken, (Lines{"ask: git im Suchpfad: ja", "ask: MyReactNativeApp da: ja",
                               "ask: MyReactNativeApp in einem Git-Arbeitsbaum: nein", init,
                               "runCommand: in MyReactNativeApp: git add -A (wenn git init gelungen ist: ja)",
                               "ask: Git kennt Namen und E-Mail-Adresse: nein", noIdentity}));

  RecordingSteps missing;
  missing.answers = {{"MyReactNativeApp da", false}};
  makeRepository(missing, {.Folder = "MyReactNativeApp", .Paths = {}}, "1.2.3");
  EXPECT_EQ(missing.taken, (Lines{"ask: git im Suchpfad: ja", "ask: MyReactNativeApp da: nein",
                                  "reportFailure: Kein Git-Repository angelegt: MyReactNativeApp ist nicht da."}));
}

}  // namespace
