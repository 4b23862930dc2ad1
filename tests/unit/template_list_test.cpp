// The program's list of its texts against what the generators do: every
// text is written by some kind of project, at its entry's path and in its
// entry's way, no generator writes a text the list lacks, and the list
// finds each entry by its name and by its text.

#include "template_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "generators.h"
#include "recording_steps.h"
#include "sample.h"
#include "support.h"

namespace {

// A file written from a text, as the recording fake of the steps notes it:
// "<step>: <path> from <name>[ else <failure>][ (wenn ...)]".
struct Written {
  std::string step, path, name;
};

std::vector<Written> writtenFiles(const std::vector<std::string>& taken) {
  std::vector<Written> files;
  for (const std::string& line : taken) {
    const std::size_t colon = line.find(": ");
    const std::size_t from = line.find(" from ");
    if (colon == std::string::npos || from == std::string::npos) continue;
    const std::size_t nameAt = from + std::string_view(" from ").size();
    files.push_back({.step = line.substr(0, colon),
                     .path = line.substr(colon + 2, from - colon - 2),
                     .name = line.substr(nameAt, line.find(' ', nameAt) - nameAt)});
  }
  return files;
}

// Each way of writing a file, and the entries' mode and fields it fits.
bool fits(const Written& file, const Template& entry) {
  if (file.step == "replaceFileFromTemplate") {
    return entry.Mode == WriteMode::kReplaced && entry.Fields != RenderedWith::kNothing;
  }
  if (file.step == "writeTemplateFileWhereMissing") {
    return entry.Mode == WriteMode::kWhereMissing && entry.Fields != RenderedWith::kNothing;
  }
  if (file.step == "writeFileWhereMissing") {
    return entry.Mode == WriteMode::kWhereMissing && entry.Fields == RenderedWith::kNothing;
  }
  return false;
}

TEST(TemplateList, EachTextIsWrittenBySomeKindAtItsPathInItsWay) {
  // Each kind, made with typed answers and with answer options.
  auto withFrontend = [](const std::string& server, const std::string& frontend, bool optionRun) {
    Config config = support::sampleConfig(server);
    config.Frontend = frontend;
    config.OptionRun = optionRun;
    return config;
  };
  auto small = [](const std::string& server, bool optionRun) {
    Config config = support::sampleConfig(server);
    config.FrontendPort = 0;
    config.OptionRun = optionRun;
    return config;
  };
  std::vector<std::function<std::vector<Step>()>> kinds;
  for (const bool optionRun : {false, true}) {
    for (const std::string server : {"express", "fastify"}) {
      kinds.emplace_back([=] { return initializeSmallWebProject(small(server, optionRun)); });
      for (const std::string frontend : {"cra", "vite"}) {
        kinds.emplace_back([=] { return initializeMediumProject(withFrontend(server, frontend, optionRun)); });
      }
    }
  }
  // Another package manager's texts, in the kinds that take it.
  for (const std::string manager : {"pnpm", "yarn", "bun"}) {
    kinds.emplace_back([=] {
      Config config = small("express", true);
      config.Manager = manager;
      return initializeSmallWebProject(config);
    });
    kinds.emplace_back([=] {
      Config config = withFrontend("fastify", "vite", true);
      config.Manager = manager;
      return initializeMediumProject(config);
    });
  }
  std::set<std::string> written;
  for (std::size_t kind = 0; kind < kinds.size(); ++kind) {
    SCOPED_TRACE(kind);
    support::WorkingFolder folder;
    support::RecordingSteps steps(folder.path);
    ::testing::internal::CaptureStdout();
    steps.take(kinds[kind]());
    ::testing::internal::GetCapturedStdout();
    const std::vector<Written> files = writtenFiles(steps.taken);
    EXPECT_GE(files.size(), 9u) << ::testing::PrintToString(steps.taken);
    for (const Written& file : files) {
      // A package manager's own files before its first add, and the
      // manifest written where it makes none, are package_manager.h's.
      const auto isManagers = [&file](std::string_view name) { return file.path.ends_with(name); };
      if (isManagers("/pnpm-workspace.yaml") || isManagers("/.yarnrc.yml") || isManagers("/yarn.lock") ||
          file.path == "backend/package.json") {
        continue;
      }
      const Template* entry = findTemplate(file.name);
      if (entry == nullptr) {
        ADD_FAILURE() << file.path << " is written from a text the list lacks: " << file.name;
        continue;
      }
      EXPECT_EQ(file.path, entry->Path) << file.name;
      EXPECT_TRUE(fits(file, *entry)) << file.name << " is written by " << file.step;
      written.insert(file.name);
    }
  }
  std::set<std::string> listed;
  for (const Template& entry : kTemplates) listed.insert(std::string(entry.Name));
  EXPECT_EQ(written, listed) << "every listed text is written by some kind";
}

TEST(TemplateList, FindsEachEntryByItsNameAndByItsText) {
  for (const Template& entry : kTemplates) {
    EXPECT_EQ(findTemplate(entry.Name), &entry) << entry.Name;
    EXPECT_EQ(templateWithText(entry.Text), &entry) << entry.Name << ": no two texts are alike";
  }
  EXPECT_EQ(findTemplate("BackendTsConfig"), nullptr) << "a whole name only";
  EXPECT_EQ(findTemplate(""), nullptr);
  EXPECT_EQ(templateWithText(std::string(utils::Git_ignore) + "\n"), nullptr) << "the same bytes only";
  // Found when compiling, by the step that names it.
  static_assert(templateNamed("Git_ignore").Path == ".gitignore");
  static_assert(&templateNamed("TasksJsonMediumViteBun") == &kTemplates.back());
  EXPECT_EQ(&templateNamed("BackendTsConfigTemplate"), findTemplate("BackendTsConfigTemplate"));
}

// The editor files show the project's frontend port, which a project
// without frontend has as 0, and its backend port.
TEST(TemplateList, TheEditorFilesAreRenderedWithTheProjectsTwoPorts) {
  Config config = support::sampleConfig();
  config.FrontendPort = 5174;
  config.BackendPort = 9123;
  config.NginxPort = 8181;
  std::string out;
  ASSERT_EQ(renderAsWritten(templateNamed("TasksJsonMedium"), config, out), std::nullopt);
  EXPECT_NE(out.find("\"label\": \"Kill5174\""), std::string::npos);
  EXPECT_NE(out.find("\"label\": \"Kill9123\""), std::string::npos);
  EXPECT_EQ(out.find("8181"), std::string::npos);
  const WorkspacePorts ports = workspacePortsOf(config);
  EXPECT_EQ(ports.FrontendPort, 5174);
  EXPECT_EQ(ports.BackendPort, 9123);
  // A text written unchanged is its own bytes, placeholders or not.
  ASSERT_EQ(renderAsWritten(templateNamed("Git_ignore"), config, out), std::nullopt);
  EXPECT_EQ(out, utils::Git_ignore);
}

}  // namespace
