// The steps record: a dry run touches nothing and plans each step, a real
// run does it; the plan's lines and what the guard reads from them.

#include "steps.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "support.h"

namespace {

namespace fs = std::filesystem;
using support::readFile;
using support::ScratchDir;
using support::writeFile;

TEST(Steps, ADryRunPlansEachStepAndTouchesNothing) {
  ScratchDir dir;
  const std::string there = dir / "there.txt";
  writeFile(there, "mine");
  fs::create_directory(dir / "tool");
  Steps steps{.DryRun = true};
  const Condition never{.Text = "es so kommt", .Holds = false};
  const std::array<TemplateField, 0> none{};
  EXPECT_TRUE(runCommand(steps, {.Program = "npm", .Arguments = {"init", "-y"}, .Directory = dir / "sub"}));
  EXPECT_TRUE(runCommand(steps, {.Program = "npx", .Arguments = {"it's", "a b", ""}, .ToolFolder = dir / "tool"}));
  EXPECT_TRUE(runCommand(steps, {.Program = "rm", .Arguments = {"-rf", "x"}}, never));
  makeFoldersOrStop(steps, dir / "made/deep", "");
  EXPECT_EQ(makeFolderWhereMissing(steps, dir.path), std::nullopt);
  replaceFileFromTemplate(steps, there, "{{.Nothing}}", none);
  replaceFileFromTemplate(steps, dir / "new.txt", "x", none);
  EXPECT_EQ(writeFileWhereMissing(steps, there, "x"), std::nullopt);
  EXPECT_EQ(writeTemplateFileWhereMissing(steps, dir / "later.txt", "x", none, never), std::nullopt);
  EXPECT_FALSE(editNow(steps, there, "port"));
  EXPECT_FALSE(steps.SomethingFailed);

  EXPECT_EQ(planText(steps.Plan, dir.path),
            "  Befehl in sub: npm init -y\n"
            "  Befehl in .: npx 'it'\\''s' 'a b' ''\n"
            "  Befehl in . (nur wenn es so kommt): rm -rf x\n"
            "  Ordner neu: made/deep\n"
            "  Ordner bleibt, weil vorhanden: " +
                dir.path +
                "\n"
                "  Datei ersetzt: there.txt\n"
                "  Datei neu: new.txt\n"
                "  Datei bleibt, weil vorhanden: there.txt\n"
                "  Datei neu (nur wenn es so kommt): later.txt\n"
                "  Datei bearbeitet: there.txt (port)\n");
  EXPECT_EQ(replacedByRun(steps.Plan, dir.path), (std::vector<std::string>{"tool/", "there.txt"}));

  EXPECT_EQ(readFile(there), "mine");
  EXPECT_FALSE(fs::exists(dir / "made"));
  EXPECT_FALSE(fs::exists(dir / "new.txt"));
}

TEST(Steps, ARealRunDoesThemAndLearnsOfFailures) {
  ScratchDir dir;
  Steps steps;
  const std::array<TemplateField, 0> none{};
  makeFoldersOrStop(steps, dir / "a/b", "");
  EXPECT_TRUE(fs::is_directory(dir / "a/b"));
  replaceFileFromTemplate(steps, dir / "a/file", "text", none);
  EXPECT_TRUE(fs::exists(dir / "a/file"));
  EXPECT_EQ(writeFileWhereMissing(steps, dir / "a/later", "x", {.Text = "nie", .Holds = false}), std::nullopt);
  EXPECT_FALSE(fs::exists(dir / "a/later"));
  EXPECT_TRUE(editNow(steps, dir / "a/file", "port"));
  EXPECT_TRUE(steps.Plan.empty());
  EXPECT_FALSE(steps.SomethingFailed);
  // A link to a folder that is not there: the file cannot be written.
  fs::create_symlink("gone/file", dir / "a/link");
  EXPECT_NE(writeFileWhereMissing(steps, dir / "a/link", "x"), std::nullopt);
  EXPECT_TRUE(steps.SomethingFailed);
}

}  // namespace
