// The generators as the lists of steps they give back, walked by the
// recording run: every step in order, with its path, text, failure message
// and condition, and nothing done while the list is made.

#include "generators.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "recording_steps.h"
#include "sample.h"
#include "support.h"

namespace {

using support::RecordingSteps;
using support::WorkingFolder;
using Lines = std::vector<std::string>;

// The settings the dialogue gathers for each kind: the small project has no
// frontend port.
Config smallConfig(const std::string& server) {
  // Starts from the shared sample and changes one field, so the small cases differ from the medium
  // ones only in server and port. The server name picks the packages and the index template the
  // small generator is expected to use.
  Config config = support::sampleConfig(server);
  config.FrontendPort = 0;
  return config;
}

// Whether `line` is `pattern`, where each "…" of the pattern stands for any
// text: the packages of an install, whose words the golden plans pin
// (tests/e2e/golden_plans).
bool matches(std::string_view line, std::string_view pattern) {
  constexpr std::string_view kAny = "…";
  const std::size_t first = pattern.find(kAny);
  if (first == std::string_view::npos) return line == pattern;
  if (!line.starts_with(pattern.substr(0, first))) return false;
  std::size_t at = first;
  std::string_view rest = pattern.substr(first + kAny.size());
  for (std::size_t next = rest.find(kAny); next != std::string_view::npos; next = rest.find(kAny)) {
    const std::size_t found = line.find(rest.substr(0, next), at);
    if (found == std::string_view::npos) return false;
    at = found + next;
    rest = rest.substr(next + kAny.size());
  }
  return line.size() >= at + rest.size() && line.ends_with(rest);
}

void expectLines(const Lines& taken, const Lines& expected) {
  ASSERT_EQ(taken.size(), expected.size()) << ::testing::PrintToString(taken);
  for (std::size_t i = 0; i < taken.size(); ++i) {
    EXPECT_TRUE(matches(taken[i], expected[i]))
        << "step " << i << "\n  taken:    " << taken[i] << "\n  expected: " << expected[i];
  }
}

TEST(GeneratorSteps, ThePackagesOfAnInstallAreAnyTextInTheExpectedLines) {
  struct Case {
    std::string_view line, pattern;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"npm install --prefix backend a b", "npm install --prefix backend …", true},
      {"npm install --prefix backend --save-dev a b", "npm install --prefix backend --save-dev …", true},
      {"npm install --prefix backend a b", "npm install --prefix backend --save-dev …", false},
      {"npm install --prefix frontend a (wenn x: ja)", "npm install --prefix frontend … (wenn x: ja)", true},
      {"npm install --prefix frontend a (wenn x: nein)", "npm install --prefix frontend … (wenn x: ja)", false},
      {"npm install --prefix frontend a", "npm install --prefix frontend a", true},
      {"npm install --prefix frontend a", "npm install --prefix frontend b", false},
      {"a x b y c", "a … b … c", true},
      {"a x c y b", "a … b … c", false},
      {"ab", "ab…b", false},  // the text before and after "…" may not overlap
  };
  for (const Case& c : cases) EXPECT_EQ(matches(c.line, c.pattern), c.matches) << c.line << " / " << c.pattern;
}

const std::string kDevTools = "runCommand: in .: npm install --prefix backend --save-dev …";
const std::string kBackendInstall = "runCommand: in .: npm install --prefix backend …";
const std::string kJestConfig =
    "writeFileWhereMissing: backend/jest.config.js from BackendJestConfigTemplate else Fehler beim Schreiben der "
    "Jest-Konfiguration: ";
// The steps that wait for create-react-app, and what they say of it.
const Lines kAppSteps = {
    "runCommand: in .: rm -rf ./frontend/.git",
    "writeFileWhereMissing: frontend/tsconfig.json from FrontendTsConfigTemplate else Fehler beim Schreiben der "
    "Frontend-Konfiguration: ",
    "writeFileWhereMissing: frontend/src/react-app-env.d.ts from FrontendReactAppEnvTemplate else Fehler beim "
    "Schreiben der Frontend-Konfiguration: ",
    "writeTemplateFileWhereMissing: frontend/.env.development from FrontendEnvDevelopmentTemplate else Fehler beim "
    "Schreiben der Frontend-Konfiguration: ",
};
std::string appMade(std::string_view holds) {
  return " (wenn create-react-app die App gemacht hat: " + std::string(holds) + ")";
}
// The repository's removal waits for nothing but no repository before.
std::string noRepositoryBefore(std::string_view holds) {
  return " (wenn frontend/.git vor dem Lauf fehlte: " + std::string(holds) + ")";
}

// The frontend tools' commands: each lays down its folder and must make the
// app's manifest.
const std::string kCreateReactApp = std::string("runCommand: in .: npx create-react-app frontend --template ") +
                                    "cra-template-pwa-typescript [lays down frontend] [makes frontend/package.json]";
const std::string kCreateVite = std::string("runCommand: in .: npm create vite@9 frontend -- --template react-ts ") +
                                "--no-interactive [lays down frontend] [makes frontend/package.json]";

const std::string kViteLaunch =
    "writeTemplateFileWhereMissing: .vscode/launch.json from LaunchJsonMediumVite else Error writing launch.json: ";
// The counterpart of appMade for create-vite. The wording is part of what is compared, so a change
// of the condition's text in the generator has to be repeated here.
std::string viteAppMade(std::string_view holds) {
  return " (wenn create-vite die App gemacht hat: " + std::string(holds) + ")";
}

TEST(GeneratorSteps, TakeTheirStepsInOrderAndNothingElse) {
  struct Case {
    std::string_view kind;
    std::function<std::vector<Step>()> generator;
    Lines steps;
  };
  const std::vector<Case> cases = {
      {"small, fastify",
       [] { return initializeSmallWebProject(smallConfig("fastify")); },
       {"announce: Initialisiere ein kleines Webprojekt...\n",
        "makeFoldersOrStop: backend/src/static else Fehler beim Erstellen des statischen Verzeichnisses: ",
        "runCommand: in backend: npm init -y", kBackendInstall,
        kBackendInstall,  // the static folder's plugin
        kDevTools, "replaceFileFromTemplate: backend/tsconfig.json from BackendTsConfigTemplate",
        "replaceFileFromTemplate: backend/src/index.ts from SmallWebProjectFastifyIndexTemplate",
        "replaceFileFromTemplate: Dockerfile from SmallWebProjectDockerfileTemplate",
        "replaceFileFromTemplate: docker-compose.yml from DockerComposeTemplate", kJestConfig,
        "makeFolderWhereMissing: .vscode else Error creating .vscode directory: ",
        "writeFileWhereMissing: .gitignore from Git_ignore else Error writing .gitignore: ",
        "writeFileWhereMissing: .dockerignore from Dockkerignore else Error writing .dockerignore: ",
        "writeTemplateFileWhereMissing: .vscode/tasks.json from TasksJsonSmall else Error writing tasks.json: ",
        "writeTemplateFileWhereMissing: .vscode/launch.json from LaunchJsonSmall else Error writing launch.json: ",
        "announceDone: Kleines Webprojekt erfolgreich initialisiert.\n"}},
      {"medium, express",
       [] { return initializeMediumProject(support::sampleConfig("express")); },
       {"announce: Initialisiere ein mittleres Projekt...\n",
        kCreateReactApp,
        "ask: create-react-app die App gemacht hat: nein",
        kAppSteps[0] + noRepositoryBefore("ja"),
        "runCommand: in .: npm install --prefix frontend …",
        "makeFoldersOrStop: backend/src else Fehler beim Erstellen des Backend-Verzeichnisses: ",
        "runCommand: in backend: npm init -y",
        kBackendInstall,
        kDevTools,
        "replaceFileFromTemplate: backend/tsconfig.json from BackendTsConfigTemplate",
        "replaceFileFromTemplate: docker-compose.yml from MediumProjectDockerComposeTemplate",
        "replaceFileFromTemplate: backend/src/index.ts from MediumProjectExpressIndexTemplate",
        "replaceFileFromTemplate: Dockerfile from MediumProjectDockerfileTemplate",
        kJestConfig,
        kAppSteps[1] + appMade("nein"),
        kAppSteps[2] + appMade("nein"),
        kAppSteps[3] + appMade("nein"),
        "editManifest: frontend/package.json proxy 8800",
        "editManifest: frontend/package.json scripts.start",
        "editManifest: frontend/package.json port 3000",
        "makeFolderWhereMissing: .vscode else Error creating .vscode directory: ",
        "writeFileWhereMissing: .gitignore from Git_ignore else Error writing .gitignore: ",
        "writeFileWhereMissing: .dockerignore from Dockkerignore else Error writing .dockerignore: ",
        "writeTemplateFileWhereMissing: .vscode/tasks.json from TasksJsonMedium else Error writing tasks.json: ",
        "writeTemplateFileWhereMissing: .vscode/launch.json from LaunchJsonMedium else Error writing launch.json: ",
        "announceDone: Mittleres Projekt erfolgreich initialisiert.\n"}},
      {"medium with a Vite frontend, fastify",
       [] {
         Config config = support::sampleConfig("fastify");
         config.Frontend = "vite";
         return initializeMediumProject(config);
       },
       {"announce: Initialisiere ein mittleres Projekt...\n",
        kCreateVite,
        "ask: create-vite die App gemacht hat: nein",
        "runCommand: in .: npm install --prefix frontend --save-dev …" + viteAppMade("nein"),
        "makeFoldersOrStop: backend/src else Fehler beim Erstellen des Backend-Verzeichnisses: ",
        "runCommand: in backend: npm init -y",
        kBackendInstall,
        kDevTools,
        "replaceFileFromTemplate: backend/tsconfig.json from BackendTsConfigTemplate",
        "replaceFileFromTemplate: docker-compose.yml from MediumProjectDockerComposeTemplate",
        "replaceFileFromTemplate: backend/src/index.ts from MediumProjectFastifyIndexTemplate",
        "replaceFileFromTemplate: Dockerfile from MediumProjectViteDockerfileTemplate",
        kJestConfig,
        "replaceFileFromTemplate: frontend/vite.config.ts from ViteConfigTemplate" + viteAppMade("nein"),
        "replaceFileFromTemplate: frontend/index.html from ViteIndexHtmlTemplate" + viteAppMade("nein"),
        "makeFolderWhereMissing: .vscode else Error creating .vscode directory: ",
        "writeFileWhereMissing: .gitignore from Git_ignore else Error writing .gitignore: ",
        "writeFileWhereMissing: .dockerignore from DockerignoreVite else Error writing .dockerignore: ",
        "writeTemplateFileWhereMissing: .vscode/tasks.json from TasksJsonMediumVite else Error writing tasks.json: ",
        kViteLaunch,
        "announceDone: Mittleres Projekt erfolgreich initialisiert.\n"}},
      // A run with answer options gives the backend its scripts after npm
      // init, and create-react-app's app a "dev" beside its "start".
      {"medium, express, a run with answer options",
       [] {
         Config config = support::sampleConfig("express");
         config.Frontend = "cra";
         config.OptionRun = true;
         return initializeMediumProject(config);
       },
       {"announce: Initialisiere ein mittleres Projekt...\n",
        kCreateReactApp,
        "ask: create-react-app die App gemacht hat: nein",
        kAppSteps[0] + noRepositoryBefore("ja"),
        "runCommand: in .: npm install --prefix frontend …",
        "makeFoldersOrStop: backend/src else Fehler beim Erstellen des Backend-Verzeichnisses: ",
        "runCommand: in backend: npm init -y",
        "editManifest: backend/package.json scripts.dev",
        "editManifest: backend/package.json scripts.build",
        "editManifest: backend/package.json scripts.start",
        "editManifest: backend/package.json scripts.test",
        kBackendInstall,
        kDevTools,
        "replaceFileFromTemplate: backend/tsconfig.json from BackendTsConfigTemplate",
        "replaceFileFromTemplate: docker-compose.yml from MediumProjectDockerComposeOptionRun",
        "replaceFileFromTemplate: backend/src/index.ts from MediumProjectExpressIndexOptionRun",
        "replaceFileFromTemplate: Dockerfile from MediumProjectDockerfileOptionRun",
        kJestConfig,
        kAppSteps[1] + appMade("nein"),
        kAppSteps[2] + appMade("nein"),
        kAppSteps[3] + appMade("nein"),
        "editManifest: frontend/package.json proxy 8800",
        "editManifest: frontend/package.json scripts.start",
        "editManifest: frontend/package.json port 3000",
        "editManifest: frontend/package.json scripts.dev",
        "makeFolderWhereMissing: .vscode else Error creating .vscode directory: ",
        "writeFileWhereMissing: .gitignore from GitignoreOptionRun else Error writing .gitignore: ",
        "writeFileWhereMissing: .dockerignore from Dockkerignore else Error writing .dockerignore: ",
        "writeTemplateFileWhereMissing: .vscode/tasks.json from TasksJsonMedium else Error writing tasks.json: ",
        "writeTemplateFileWhereMissing: .vscode/launch.json from LaunchJsonMedium else Error writing launch.json: ",
        "announceDone: Mittleres Projekt erfolgreich initialisiert.\n"}},
      {"react native",
       [] { return initializeReactNativeProject(/*repositoryOfOurOwn=*/false); },
       {"announce: Initialisiere ein neues React Native Projekt...\n",
        "runCommand: in .: npx @react-native-community/cli init MyReactNativeApp --version 0.87.1 "
        "[lays down MyReactNativeApp] [makes MyReactNativeApp/package.json]"}},
      {"react native, its repository made by the program",
       [] { return initializeReactNativeProject(/*repositoryOfOurOwn=*/true); },
       {"announce: Initialisiere ein neues React Native Projekt...\n",
        "runCommand: in .: npx @react-native-community/cli init MyReactNativeApp --version 0.87.1 --skip-git-init "
        "[lays down MyReactNativeApp] [makes MyReactNativeApp/package.json]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    WorkingFolder folder;
    RecordingSteps steps(folder.path);
    steps.asksPredicates = true;
    ::testing::internal::CaptureStdout();
    steps.take(c.generator());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    expectLines(steps.taken, c.steps);
    EXPECT_TRUE(support::entriesIn(folder.path).empty());
  }
}

// The frontend's set-up files are written only where create-react-app made
// the app: its command succeeded and the manifest is there. Its repository
// is dropped wherever there was none before the run, not even a link that
// leads nowhere, whatever the tool did.
TEST(GeneratorSteps, TheFrontendSetUpWaitsForTheAppThatCreateReactAppMade) {
  enum class Before { Nothing, Repository, DanglingLink };
  struct Case {
    bool commandFails;
    bool manifestThere;
    Before repository;  // frontend/.git before the run
    std::string_view holds;
    std::string_view removed;  // whether the repository is removed
  };
  const std::vector<Case> cases = {
      {false, true, Before::Nothing, "ja", "ja"},         // the app made, and its repository
      {false, false, Before::Nothing, "nein", "ja"},      // no manifest
      {true, true, Before::Nothing, "nein", "ja"},        // the tool failed
      {true, false, Before::Nothing, "nein", "ja"},       // ... and made nothing
      {false, true, Before::Repository, "ja", "nein"},    // the user's repository was there
      {false, true, Before::DanglingLink, "ja", "nein"},  // so was a link by that name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "fails " << c.commandFails << ", manifest " << c.manifestThere
                                      << ", repository before " << static_cast<int>(c.repository));
    WorkingFolder folder;
    if (c.manifestThere) {
      std::filesystem::create_directory("frontend");
      support::writeFile("frontend/package.json", "{}");
    }
    if (c.repository == Before::Repository) std::filesystem::create_directories("frontend/.git");
    if (c.repository == Before::DanglingLink) std::filesystem::create_symlink("gone", "frontend/.git");
    RecordingSteps steps(
        folder.path, c.commandFails ? std::set<std::string, std::less<>>{"npx"} : std::set<std::string, std::less<>>{});
    steps.asksPredicates = true;
    steps.take(initializeMediumProject(support::sampleConfig()));
    Lines conditional;
    for (const std::string& line : steps.taken) {
      if (line.find(" (wenn ") != std::string::npos) conditional.push_back(line);
    }
    Lines expected = {kAppSteps[0] + noRepositoryBefore(c.removed)};
    // Where the tool failed, whether it made the app is not even asked.
    if (!c.commandFails) {
      for (std::size_t i = 1; i < kAppSteps.size(); ++i) expected.push_back(kAppSteps[i] + appMade(c.holds));
    }
    EXPECT_EQ(conditional, expected);
  }
}

// create-vite makes its app where frontend is missing or holds nothing but
// .git, and where it did (its command succeeded, its manifest is there) the
// PWA plugin and the configuration follow; in a folder with files it makes
// nothing and ends with 0, which is reported as a failure.
TEST(GeneratorSteps, TheViteFrontendSetUpWaitsForTheAppThatCreateViteMade) {
  struct Case {
    std::string_view name;
    std::vector<std::string> before;  // files in frontend before the run; "" for the folder alone
    bool commandFails;
    bool manifestAfter;
    std::string_view holds;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"no folder, the app made", {}, false, true, "ja", false},
      {"an empty folder", {""}, false, true, "ja", false},
      {"a folder with a repository alone", {".git/HEAD"}, false, true, "ja", false},
      {"a folder with a file", {"notes.txt"}, false, false, "nein", true},
      {"create-vite failed", {}, true, false, "nein", false},
      {"no manifest after it", {}, false, false, "nein", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkingFolder folder;
    for (const std::string& file : c.before) {
      const std::filesystem::path path = std::filesystem::path("frontend") / file;
      std::filesystem::create_directories(file.empty() ? path : path.parent_path());
      if (!file.empty()) support::writeFile(path.string(), "x");
    }
    RecordingSteps steps(
        folder.path, c.commandFails ? std::set<std::string, std::less<>>{"npm"} : std::set<std::string, std::less<>>{});
    // What create-vite leaves: its manifest, unless the case says none.
    steps.whenRun = [&](const Command& command) {
      if (c.manifestAfter && command.Arguments.front() == "create") {
        std::filesystem::create_directories("frontend");
        support::writeFile("frontend/package.json", "{}");
      }
    };
    Config config = support::sampleConfig();
    config.Frontend = "vite";
    steps.asksPredicates = true;
    steps.take(initializeMediumProject(config));
    Lines conditional, reported;
    bool expectsManifest = false;  // create-vite's command counts as failed without its manifest
    for (const std::string& line : steps.taken) {
      if (line.find(" (wenn ") != std::string::npos) conditional.push_back(line);
      if (line.starts_with("reportFailure: ")) reported.push_back(line);
      if (line.find("npm create vite@9") != std::string::npos) {
        expectsManifest = line.ends_with(" [makes frontend/package.json]");
      }
    }
    // Only where it is free to make its app: in a folder it refuses, it
    // makes nothing by design, and that is reported as below.
    EXPECT_EQ(expectsManifest, !c.refused);
    // Where the tool failed, whether it made the app is not even asked.
    expectLines(
        conditional,
        c.commandFails
            ? Lines{}
            : Lines{"runCommand: in .: npm install --prefix frontend --save-dev …" + viteAppMade(c.holds),
                    "replaceFileFromTemplate: frontend/vite.config.ts from ViteConfigTemplate" + viteAppMade(c.holds),
                    "replaceFileFromTemplate: frontend/index.html from ViteIndexHtmlTemplate" + viteAppMade(c.holds)});
    EXPECT_EQ(reported, c.refused ? Lines{"reportFailure: Fehler beim Anlegen des Frontends: frontend war nicht leer, "
                                          "create-vite hat nichts angelegt"}
                                  : Lines{});
  }
}

}  // namespace
