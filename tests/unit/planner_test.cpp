// The planner says only what is true: what each kind of step does at a path
// that is missing, a file, a folder, a FIFO, below a file or too long to
// query; which of what is there the run would replace, edit, or find laid
// down where a tool lays down its folder, and nothing that is not there.

#include "planner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config.h"
#include "guard.h"
#include "sample.h"
#include "support.h"
#include "workspace.h"

namespace {

namespace fs = std::filesystem;
using support::WorkingFolder;
using support::writeFile;

// The plan of the list that `make` adds its steps to, in the working folder.
std::vector<PlannedStep> planOf(const std::function<void(std::vector<Step>&)>& make) {
  std::vector<Step> steps;
  make(steps);
  return planSteps(steps, fs::current_path().string());
}

// What is at the path "x" before the step is planned.
enum class At { Nothing, File, Folder, Fifo, BelowAFile, TooLong };

std::string preparePath(At at) {
  switch (at) {
    case At::Nothing:
      return "x";
    case At::File:
      writeFile("x", "mine");
      return "x";
    case At::Folder:
      fs::create_directory("x");
      return "x";
    case At::Fifo:
      ::mkfifo("x", 0644);
      return "x";
    case At::BelowAFile:
      writeFile("file", "mine");
      return "file/x";
    case At::TooLong:
      return {std::string(300, 'x')};
  }
  return "x";
}

struct PathCase {
  At at;
  std::string replaced;      // the plan's line for a replaced file
  std::string whereMissing;  // for a file written where missing
  std::string folder;        // for a folder made where missing
};

TEST(Planner, SaysWhatEachWriteDoesAtWhatIsThere) {
  const std::string longName(300, 'x');
  const std::vector<PathCase> cases = {
      {At::Nothing, "Datei neu: x", "Datei neu: x", "Ordner neu: x"},
      {At::File, "Datei ersetzt: x", "Datei bleibt, weil vorhanden: x",
       "Ordner nicht angelegt: x (dort ist eine Datei)"},
      {At::Folder, "Datei nicht geschrieben: x (dort ist ein Ordner)",
       "Datei nicht geschrieben: x (dort ist ein Ordner)", "Ordner bleibt, weil vorhanden: x"},
      {At::Fifo, "Datei ersetzt: x", "Datei bleibt, weil vorhanden: x",
       "Ordner nicht angelegt: x (dort ist kein Ordner)"},
      {At::BelowAFile, "Datei nicht geschrieben: file/x (Abfrage scheitert: Not a directory)",
       "Datei nicht geschrieben: file/x (Abfrage scheitert: Not a directory)",
       "Ordner nicht angelegt: file/x (Abfrage scheitert: Not a directory)"},
      {At::TooLong, "Datei nicht geschrieben: " + longName + " (Abfrage scheitert: File name too long)",
       "Datei nicht geschrieben: " + longName + " (Abfrage scheitert: File name too long)",
       "Ordner nicht angelegt: " + longName + " (Abfrage scheitert: File name too long)"},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.replaced);
    WorkingFolder folder;
    const std::string path = preparePath(c.at);
    const auto plan = planOf([&](std::vector<Step>& steps) {
      add(steps, replaceFileFromTemplate(path, "text", {}));
      add(steps, writeFileWhereMissing(path, "text", "Fehler: "));
      add(steps, writeTemplateFileWhereMissing(path, "text", {}, "Fehler: "));
      add(steps, makeFolderWhereMissing(path, "Fehler: "));
    });
    ASSERT_EQ(plan.size(), 4u);
    EXPECT_EQ(stepLine(plan[0], folder.path), c.replaced);
    EXPECT_EQ(stepLine(plan[1], folder.path), c.whereMissing);
    EXPECT_EQ(stepLine(plan[2], folder.path), c.whereMissing);
    EXPECT_EQ(stepLine(plan[3], folder.path), c.folder);
    // Only what is there and would be replaced is listed.
    const AlreadyThere there = alreadyThere(plan, folder.path);
    EXPECT_EQ(there.Replaced,
              c.replaced.starts_with("Datei ersetzt") ? std::vector<std::string>{"x"} : std::vector<std::string>{});
    EXPECT_TRUE(there.Edited.empty());
    EXPECT_TRUE(there.Folders.empty());
  }
}

TEST(Planner, AVscodeThatIsAFileLaysDownNeitherTheFolderNorItsFiles) {
  WorkingFolder folder;
  writeFile(".vscode", "mine");
  writeFile(".gitignore", "mine");
  const auto plan = planSteps(copy_default_files(3000, 8800), folder.path);
  EXPECT_EQ(planText(plan, folder.path),
            "  Ordner nicht angelegt: .vscode (dort ist eine Datei)\n"
            "  Datei bleibt, weil vorhanden: .gitignore\n"
            "  Datei neu: .dockerignore\n"
            "  Datei nicht geschrieben: .vscode/tasks.json (Abfrage scheitert: Not a directory)\n"
            "  Datei nicht geschrieben: .vscode/launch.json (Abfrage scheitert: Not a directory)\n");
  EXPECT_TRUE(alreadyThere(plan, folder.path).empty());
}

TEST(Planner, AFolderThatCannotBeMadeEndsThePlan) {
  WorkingFolder folder;
  writeFile("backend", "mine");
  const auto plan = planOf([](std::vector<Step>& steps) {
    add(steps, makeFoldersOrStop("backend/src", "Fehler: "));
    add(steps, runCommand({.Program = "npm", .Arguments = {"init", "-y"}, .Directory = "backend"}));
    add(steps, replaceFileFromTemplate("backend/tsconfig.json", "{}", {}));
  });
  EXPECT_EQ(planText(plan, folder.path),
            "  Ordner nicht angelegt: backend/src (Abfrage scheitert: Not a directory; der Lauf hält hier an)\n");
  EXPECT_TRUE(alreadyThere(plan, folder.path).empty());
}

// npm's manifest, where it is there, is the user's file that the command
// edits: the plan says so at the command and the guard lists it.
TEST(Planner, NamesThePackageJsonThatNpmEditsWhereItIsThere) {
  struct Case {
    Command command;
    std::string line;  // where backend/package.json and package.json are there
  };
  const std::vector<Case> cases = {
      {{.Program = "npm", .Arguments = {"init", "-y"}, .Directory = "backend"},
       "Befehl in backend (bearbeitet backend/package.json): npm init -y"},
      {{.Program = "npm", .Arguments = {"install", "--prefix", "backend", "express"}},
       "Befehl in . (bearbeitet backend/package.json): npm install --prefix backend express"},
      {{.Program = "npm", .Arguments = {"install", "left-pad"}},
       "Befehl in . (bearbeitet package.json): npm install left-pad"},
      {{.Program = "npm", .Arguments = {"run", "build", "--prefix", "backend"}},
       "Befehl in .: npm run build --prefix backend"},
      {{.Program = "npx", .Arguments = {"install", "--prefix", "backend"}},
       "Befehl in .: npx install --prefix backend"},
      {{.Program = "npm", .Arguments = {"install", "--prefix", "frontend"}},
       "Befehl in .: npm install --prefix frontend"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    WorkingFolder folder;
    fs::create_directory("backend");
    writeFile("backend/package.json", "{}");
    writeFile("package.json", "{}");
    const auto plan = planOf([&](std::vector<Step>& steps) { add(steps, runCommand(c.command)); });
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(stepLine(plan[0], folder.path), c.line);
    const AlreadyThere there = alreadyThere(plan, folder.path);
    const auto edits = c.line.find("(bearbeitet ");
    if (edits == std::string::npos) {
      EXPECT_TRUE(there.empty());
    } else {
      const auto end = c.line.find(')', edits);
      EXPECT_EQ(there.Edited, std::vector<std::string>{c.line.substr(edits + 12, end - edits - 12)});
    }
  }
}

// A folder that a tool lays down itself and that is there: the tool does not
// lay it down anew, and the plan names the later steps that change what is in
// it, each once; a step that waits for the tool's work is not among them.
TEST(Planner, AToolFolderThatIsThereIsNotReplacedAndTheLaterChangesAreNamed) {
  WorkingFolder folder;
  fs::create_directory("frontend");
  writeFile("frontend/package.json", R"({"scripts":{}})");
  const When made{.Text = "es gemacht ist"};
  const auto plan = planOf([&](std::vector<Step>& steps) {
    add(steps, runCommand({.Program = "npx",
                           .Arguments = {"create-react-app", "frontend", "--template", "t"},
                           .ToolFolder = "frontend"}));
    add(steps, runCommand({.Program = "rm", .Arguments = {"-rf", "./frontend/.git"}}, {}, made));
    add(steps,
        runCommand({.Program = "npm", .Arguments = {"install", "--prefix", "frontend", "react@18", "typescript"}}));
    add(steps, makeFoldersOrStop("backend/src", "Fehler: "));
    add(steps, writeFileWhereMissing("frontend/tsconfig.json", "{}", "Fehler: ", {}, made));
    add(steps, editManifest("frontend/package.json", {ManifestEntry::Proxy, 8800}));
    add(steps, editManifest("frontend/package.json", {ManifestEntry::Port, 3000}));
    add(steps, replaceFileFromTemplate("Dockerfile", "FROM x", {}));
  });
  EXPECT_EQ(stepLine(plan[0], folder.path),
            "Befehl in . (frontend/ ist schon da, das Werkzeug legt es nicht neu an): "
            "npx create-react-app frontend --template t");
  EXPECT_EQ(stepLine(plan[2], folder.path),
            "Befehl in . (bearbeitet frontend/package.json): npm install --prefix frontend react@18 typescript");
  const AlreadyThere there = alreadyThere(plan, folder.path);
  EXPECT_TRUE(there.Replaced.empty());
  EXPECT_EQ(there.Edited, std::vector<std::string>{"frontend/package.json"});
  ASSERT_EQ(there.Folders.size(), 1u);
  EXPECT_EQ(there.Folders[0].Folder, "frontend/");
  EXPECT_EQ(there.Folders[0].Tool, "npx create-react-app");
  EXPECT_EQ(there.Folders[0].LaterChanges,
            (std::vector<std::string>{"npm install --prefix frontend …", "frontend/package.json (bearbeitet)"}));
  // The steps below the tool's folder are marked as the tool's.
  EXPECT_FALSE(plan[0].InToolFolder);
  EXPECT_TRUE(plan[4].InToolFolder);
  EXPECT_TRUE(plan[5].InToolFolder);
  EXPECT_FALSE(plan[7].InToolFolder);
}

TEST(Planner, AToolFolderThatIsNotThereIsNotListed) {
  WorkingFolder folder;
  const auto plan = planOf([](std::vector<Step>& steps) {
    add(steps, runCommand({.Program = "npx", .Arguments = {"tool", "App"}, .ToolFolder = "App"}));
    add(steps, editManifest("App/package.json", {ManifestEntry::Proxy, 8800}));
  });
  EXPECT_EQ(stepLine(plan[0], folder.path), "Befehl in .: npx tool App");
  EXPECT_TRUE(alreadyThere(plan, folder.path).empty());
  EXPECT_TRUE(plan[1].InToolFolder);
}

TEST(Planner, KeepsWhatItSawOfEachFile) {
  WorkingFolder folder;
  writeFile("there", "mine");
  struct stat status {};
  ASSERT_EQ(::stat("there", &status), 0);
  const auto plan = planOf([](std::vector<Step>& steps) {
    add(steps, replaceFileFromTemplate("there", "x", {}));
    add(steps, replaceFileFromTemplate("missing", "x", {}));
  });
  EXPECT_EQ(plan[0].Seen.What, PathSeen::Kind::File);
  EXPECT_EQ(plan[0].Seen.Inode, static_cast<std::uint64_t>(status.st_ino));
  EXPECT_EQ(plan[0].Seen.Size, 4);
  EXPECT_EQ(plan[1].Seen.What, PathSeen::Kind::Missing);
}

}  // namespace
