// The files rendered in memory are the files the writers write, and the
// recorder notes just what the doer wrote.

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

// Takes the file steps as the doer does, through the same writers, and
// runs no command.
class FileSteps final : public Steps {
 public:
  void announce(std::string_view /*message*/) override {}
  void announceDone(std::string_view /*message*/) override {}
  bool runCommand(const Command& /*command*/, const Condition& when) override { return when.Holds; }
  void makeFoldersOrStop(const std::string& path, std::string_view /*failureMessage*/) override {
    ASSERT_EQ(makeDirectories(path), std::nullopt);
  }
  void makeFolderWhereMissing(const std::string& path, std::string_view /*failureMessage*/) override {
    ASSERT_EQ(::makeFolderWhereMissing(path), std::nullopt);
  }
  void replaceFileFromTemplate(const std::string& path, std::string_view templateText,
                               std::span<const TemplateField> data, const Condition& when, CallSite caller) override {
    if (when.Holds) ::replaceFileFromTemplate(path, templateText, data, caller);
  }
  void writeFileWhereMissing(const std::string& path, std::string_view content, std::string_view /*failureMessage*/,
                             const Condition& when) override {
    if (when.Holds) {
      EXPECT_EQ(::writeFileWhereMissing(path, content), std::nullopt);
    }
  }
  void writeTemplateFileWhereMissing(const std::string& path, std::string_view templateText,
                                     std::span<const TemplateField> data, std::string_view /*failureMessage*/,
                                     const Condition& when) override {
    if (when.Holds) {
      EXPECT_EQ(::writeTemplateFileWhereMissing(path, templateText, data), std::nullopt);
    }
  }
  void editManifest(const std::string& path, const ManifestEdit& edit, CallSite caller) override {
    if (edit.Entry == ManifestEntry::Proxy) modifyPackageJSONProxy(path, edit.Port, caller);
    if (edit.Entry == ManifestEntry::StartScript) modifyPackageJSONStartScript(path, caller);
    if (edit.Entry == ManifestEntry::Port) modifyPackageJSONPort(path, edit.Port, caller);
  }
  bool ask(std::string_view /*question*/, const std::function<bool()>& /*answer*/, bool assumed) override {
    return assumed;
  }
  void reportFailure(std::string_view /*message*/, const std::string& failure) override { ADD_FAILURE() << failure; }
};

std::vector<std::string> pathsOf(const std::vector<RenderedFile>& files) {
  std::vector<std::string> paths;
  paths.reserve(files.size());
  for (const RenderedFile& file : files) paths.push_back(file.Path);
  return paths;
}

const std::string kManifest = R"({"name":"frontend","scripts":{"start":"react-scripts start"}})";

struct KindCase {
  std::string_view name;
  std::function<void(Steps&)> generator;
  std::vector<std::string> paths;
};

std::vector<KindCase> kindCases() {
  Config small = support::sampleConfig("fastify");
  small.FrontendPort = 0;
  const Config medium = support::sampleConfig("express");
  return {
      {"small",
       [small](Steps& steps) { initializeSmallWebProject(steps, small); },
       {"backend/tsconfig.json", "backend/src/index.ts", "Dockerfile", "docker-compose.yml", "backend/jest.config.js",
        ".gitignore", ".dockerignore", ".vscode/tasks.json", ".vscode/launch.json"}},
      {"medium",
       [medium](Steps& steps) { initializeMediumProject(steps, medium); },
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
    const std::vector<RenderedFile> rendered = renderSteps(kind.generator, folder.path, failure);
    EXPECT_EQ(failure, std::nullopt) << kind.name;
    EXPECT_EQ(pathsOf(rendered), kind.paths) << kind.name;
    // Nothing was written by rendering.
    EXPECT_FALSE(support::exists("Dockerfile")) << kind.name;

    FileSteps doer;
    kind.generator(doer);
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
  const auto rendered =
      renderSteps([&](Steps& steps) { initializeMediumProject(steps, medium); }, folder.path, failure);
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

TEST(Rendering, TheRecorderNotesWhatTheDoerWroteAndNothingItLeft) {
  WorkingFolder folder;
  ASSERT_EQ(makeDirectories("frontend/src"), std::nullopt);
  writeFile("frontend/package.json", kManifest);
  // The user's own files, which the writers "where missing" leave alone.
  writeFile(".gitignore", "mine\n");
  writeFile("frontend/tsconfig.json", "{}\n");
  const Config medium = support::sampleConfig("express");
  const auto generator = [&](Steps& steps) { initializeMediumProject(steps, medium); };
  FileSteps doer;
  ConditionTexts untaken;
  const std::vector<RenderedFile> written = takeAndRecordSteps(generator, doer, folder.path, untaken);
  EXPECT_TRUE(untaken.empty());
  EXPECT_EQ(pathsOf(written),
            (std::vector<std::string>{"backend/tsconfig.json", "docker-compose.yml", "backend/src/index.ts",
                                      "Dockerfile", "backend/jest.config.js", "frontend/src/react-app-env.d.ts",
                                      "frontend/.env.development", "frontend/package.json", ".dockerignore",
                                      ".vscode/tasks.json", ".vscode/launch.json"}));
  for (const RenderedFile& file : written) EXPECT_EQ(file.Text, readFile(file.Path)) << file.Path;
  EXPECT_EQ(readFile(".gitignore"), "mine\n");
}

}  // namespace
