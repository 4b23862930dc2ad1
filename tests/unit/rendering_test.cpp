// The files rendered in memory are the files the writers write, and the
// files a run wrote are just what the doer wrote.

#include "rendering.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disk.h"
#include "generators.h"
#include "manifest.h"
#include "sample.h"
#include "support.h"
#include "writers.h"

namespace {

using support::readFile;
using support::WorkingFolder;
using support::writeFile;

// The list with each command made one that runs and lays down nothing, so
// that the doer takes the file steps through the same writers alone.
std::vector<Step> filesOnly(std::vector<Step> steps) {
  for (Step& step : steps) {
    if (step.Kind == StepKind::RunCommand) step.Run = {.Program = "true"};
  }
  return steps;
}

// Takes `steps` as a plain run does, and says nothing of a failure.
RunOutcome doFiles(const std::vector<Step>& steps) {
  ::testing::internal::CaptureStdout();
  RunOutcome run = doSteps(steps);
  EXPECT_EQ(::testing::internal::GetCapturedStdout().find("Fehler"), std::string::npos);
  EXPECT_FALSE(run.SomethingFailed);
  return run;
}

std::vector<std::string> pathsOf(const std::vector<RenderedFile>& files) {
  std::vector<std::string> paths;
  paths.reserve(files.size());
  for (const RenderedFile& file : files) paths.push_back(file.Path);
  return paths;
}

const std::string kManifest = R"({"name":"frontend","scripts":{"start":"react-scripts start"}})";

struct KindCase {
  std::string_view name;
  std::function<std::vector<Step>()> generator;
  std::vector<std::string> paths;
};

std::vector<KindCase> kindCases() {
  Config small = support::sampleConfig("fastify");
  small.FrontendPort = 0;
  const Config medium = support::sampleConfig("express");
  return {
      {"small",
       [small] { return initializeSmallWebProject(small); },
       {"backend/tsconfig.json", "backend/src/index.ts", "Dockerfile", "docker-compose.yml", "backend/jest.config.js",
        ".gitignore", ".dockerignore", ".vscode/tasks.json", ".vscode/launch.json"}},
      {"medium",
       [medium] { return initializeMediumProject(medium); },
       {"backend/tsconfig.json", "docker-compose.yml", "backend/src/index.ts", "Dockerfile", "backend/jest.config.js",
        "frontend/tsconfig.json", "frontend/src/react-app-env.d.ts", "frontend/.env.development",
        "frontend/package.json", ".gitignore", ".dockerignore", ".vscode/tasks.json", ".vscode/launch.json"}},
  };
}

TEST(Rendering, HoldsEachFileAsTheWritersWriteIt) {
  for (const KindCase& kind : kindCases()) {
    WorkingFolder folder;
    ASSERT_EQ(makeDirectories("frontend/src"), std::nullopt);
    writeFile("frontend/package.json", kManifest);
    Failure failure;
    const std::vector<RenderedFile> rendered = renderSteps(kind.generator(), folder.path, failure);
    EXPECT_EQ(failure, std::nullopt) << kind.name;
    EXPECT_EQ(pathsOf(rendered), kind.paths) << kind.name;
    // Nothing was written by rendering.
    EXPECT_FALSE(support::exists("Dockerfile")) << kind.name;

    doFiles(filesOnly(kind.generator()));
    for (const RenderedFile& file : rendered) {
      if (file.Entries) continue;
      EXPECT_EQ(file.Text, readFile(file.Path)) << kind.name << ": " << file.Path;
    }
  }
}

TEST(Rendering, AManifestIsTheEntriesItsEditsSet) {
  WorkingFolder folder;
  ASSERT_EQ(makeDirectories("frontend/src"), std::nullopt);
  writeFile("frontend/package.json", kManifest);
  Config medium = support::sampleConfig("fastify");
  medium.BackendPort = 8123;
  medium.FrontendPort = 3456;
  Failure failure;
  const auto rendered = renderSteps(initializeMediumProject(medium), folder.path, failure);
  const RenderedFile* manifest = nullptr;
  for (const RenderedFile& file : rendered) {
    if (file.Path == "frontend/package.json") manifest = &file;
  }
  ASSERT_NE(manifest, nullptr);
  ASSERT_TRUE(manifest->Entries);
  EXPECT_EQ(*manifest->Entries, (nlohmann::json{{"/port", 3456},
                                                {"/proxy", "http://localhost:8123"},
                                                {"/scripts/start", "BROWSER=None react-scripts start"}}));
}

TEST(Rendering, TheWrittenFilesAreWhatTheDoerWroteAndNothingItLeft) {
  WorkingFolder folder;
  ASSERT_EQ(makeDirectories("frontend/src"), std::nullopt);
  writeFile("frontend/package.json", kManifest);
  // The user's own files, which the writers "where missing" leave alone.
  writeFile(".gitignore", "mine\n");
  writeFile("frontend/tsconfig.json", "{}\n");
  const Config medium = support::sampleConfig("express");
  const std::vector<Step> steps = filesOnly(initializeMediumProject(medium));
  const RunOutcome run = doFiles(steps);
  const std::vector<RenderedFile> written = writtenFiles(steps, run, folder.path);
  EXPECT_TRUE(run.Untaken.empty());
  EXPECT_EQ(pathsOf(written),
            (std::vector<std::string>{"backend/tsconfig.json", "docker-compose.yml", "backend/src/index.ts",
                                      "Dockerfile", "backend/jest.config.js", "frontend/src/react-app-env.d.ts",
                                      "frontend/.env.development", "frontend/package.json", ".dockerignore",
                                      ".vscode/tasks.json", ".vscode/launch.json"}));
  for (const RenderedFile& file : written) EXPECT_EQ(file.Text, readFile(file.Path)) << file.Path;
  EXPECT_EQ(readFile(".gitignore"), "mine\n");
}

}  // namespace
