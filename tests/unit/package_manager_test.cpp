#include "package_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support.h"
#include "textbausteine/manager_images.h"
#include "vscode/manager_editor_files.h"

namespace {

using support::ScratchDir;

constexpr std::array<PackageManager, 4> kManagers = {PackageManager::Npm, PackageManager::Pnpm, PackageManager::Yarn,
                                                     PackageManager::Bun};

constexpr std::array<std::string_view, 2> kPackages = {"express@5.3.0", "dotenv@18.0.10"};
constexpr std::array<std::string_view, 3> kViteWords = {"--template", "react-ts", "--no-interactive"};
constexpr std::array<std::string_view, 3> kCliWords = {"@react-native-community/cli", "init", "MyApp"};
constexpr std::array<std::string_view, 2> kTsNodeWords = {"ts-node", "src/index.ts"};

// Every command a generator takes from the table, for one manager.
std::vector<ManagerCommand> everyCommand(PackageManager manager) {
  std::vector<ManagerCommand> commands = {
      addCommand(manager, "backend", kPackages),
      addCommand(manager, "backend", kPackages, /*asDevDependencies=*/true),
      createCommand(manager, "vite@9.4.1", "frontend", kViteWords),
      fromRegistryCommand(manager, kCliWords),
      fromPackagesCommand(manager, kTsNodeWords),
      runScriptCommand(manager, "dev"),
      frozenInstallCommand(manager, /*production=*/false),
      frozenInstallCommand(manager, /*production=*/true),
  };
  if (auto init = initCommand(manager, "backend")) commands.push_back(*init);
  return commands;
}

TEST(PackageManagerTable, HasOneRowPerManagerInTheEnumsOrder) {
  ASSERT_EQ(packageManagerTable().size(), kManagers.size());
  for (PackageManager manager : kManagers) {
    const PackageManagerRow& row = packageManagerRow(manager);
    EXPECT_EQ(row.Manager, manager);
    EXPECT_EQ(packageManagerNamed(row.Name), manager) << row.Name;
    // Pinned exactly, as the packages are: three numbers, no range.
    if (manager == PackageManager::Npm) continue;
    EXPECT_EQ(std::count(row.Version.begin(), row.Version.end(), '.'), 2) << row.Version;
    EXPECT_EQ(row.Version.find_first_not_of("0123456789."), std::string_view::npos) << row.Version;
  }
}

TEST(PackageManagerTable, NamesOnlyTheFourManagersAsTheyAreSpelled) {
  EXPECT_EQ(packageManagerNames(), "npm, pnpm, yarn, bun");
  for (std::string_view name : {"", "NPM", "Pnpm", "pnpm ", " yarn", "yarn1", "berry", "bunx", "npx", "deno"}) {
    EXPECT_EQ(packageManagerNamed(name), std::nullopt) << '"' << name << '"';
  }
}

// The words as each real tool took them at its pinned version (see the
// header): a change here is a change of what the generated project runs.
TEST(PackageManagerCommands, AreEachManagersOwnWords) {
  struct Case {
    PackageManager Manager;
    std::optional<std::string> Init;
    std::string Add, AddDev, Create, FromRegistry, FromPackages, RunScript, Frozen, FrozenProduction;
  };
  const std::array<Case, 4> cases = {{
      {PackageManager::Npm, "npm init -y", "npm install --prefix backend --save-exact express@5.3.0 dotenv@18.0.10",
       "npm install --prefix backend --save-exact --save-dev express@5.3.0 dotenv@18.0.10",
       "npm create vite@9.4.1 frontend -- --template react-ts --no-interactive",
       "npx @react-native-community/cli init MyApp", "npx ts-node src/index.ts", "npm run dev", "npm ci",
       "npm ci --omit=dev"},
      {PackageManager::Pnpm, "pnpm init --init-type commonjs --no-init-package-manager",
       "pnpm add --dir backend --save-exact express@5.3.0 dotenv@18.0.10",
       "pnpm add --dir backend --save-exact --save-dev express@5.3.0 dotenv@18.0.10",
       "pnpm create vite@9.4.1 frontend --template react-ts --no-interactive",
       "pnpm dlx @react-native-community/cli init MyApp", "pnpm exec ts-node src/index.ts", "pnpm run dev",
       "pnpm install --frozen-lockfile", "pnpm install --frozen-lockfile --prod"},
      {PackageManager::Yarn, std::nullopt, "yarn --cwd backend add --exact express@5.3.0 dotenv@18.0.10",
       "yarn --cwd backend add --exact --dev express@5.3.0 dotenv@18.0.10",
       "yarn create vite@9.4.1 frontend --template react-ts --no-interactive",
       "yarn dlx @react-native-community/cli init MyApp", "yarn exec ts-node src/index.ts", "yarn run dev",
       "yarn install --immutable", "yarn workspaces focus --production"},
      {PackageManager::Bun, std::nullopt, "bun add --cwd backend --exact express@5.3.0 dotenv@18.0.10",
       "bun add --cwd backend --exact --dev express@5.3.0 dotenv@18.0.10",
       "bun create vite@9.4.1 frontend --template react-ts --no-interactive",
       "bunx @react-native-community/cli init MyApp", "bunx ts-node src/index.ts", "bun run dev",
       "bun install --frozen-lockfile", "bun install --frozen-lockfile --production"},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(packageManagerRow(c.Manager).Name);
    const std::optional<ManagerCommand> init = initCommand(c.Manager, "backend");
    ASSERT_EQ(init.has_value(), c.Init.has_value());
    if (init) {
      EXPECT_EQ(commandLine(*init), *c.Init);
      EXPECT_EQ(init->Directory, "backend") << "init works where it is started";
    }
    EXPECT_EQ(commandLine(addCommand(c.Manager, "backend", kPackages)), c.Add);
    EXPECT_EQ(commandLine(addCommand(c.Manager, "backend", kPackages, true)), c.AddDev);
    EXPECT_EQ(commandLine(createCommand(c.Manager, "vite@9.4.1", "frontend", kViteWords)), c.Create);
    EXPECT_EQ(commandLine(fromRegistryCommand(c.Manager, kCliWords)), c.FromRegistry);
    EXPECT_EQ(commandLine(fromPackagesCommand(c.Manager, kTsNodeWords)), c.FromPackages);
    EXPECT_EQ(commandLine(runScriptCommand(c.Manager, "dev")), c.RunScript);
    EXPECT_EQ(commandLine(frozenInstallCommand(c.Manager, false)), c.Frozen);
    EXPECT_EQ(commandLine(frozenInstallCommand(c.Manager, true)), c.FrozenProduction);
  }
}

TEST(PackageManagerCommands, OfAnotherManagerStartNeitherNpmNorNpx) {
  for (PackageManager manager : kManagers) {
    if (manager == PackageManager::Npm) continue;
    for (const ManagerCommand& command : everyCommand(manager)) {
      EXPECT_NE(command.Program, "npm") << commandLine(command);
      EXPECT_NE(command.Program, "npx") << commandLine(command);
      for (const std::string& word : command.Arguments) EXPECT_NE(word, "npm") << commandLine(command);
    }
  }
}

TEST(PackageManagerCommands, PutTheFolderWhereTheRowSaysAndKeepEveryWordWhole) {
  const std::array<std::string_view, 1> spaced = {"a package"};
  for (PackageManager manager : kManagers) {
    const ManagerCommand add = addCommand(manager, "some folder", spaced);
    EXPECT_EQ(std::count(add.Arguments.begin(), add.Arguments.end(), "some folder"), 1) << commandLine(add);
    EXPECT_EQ(add.Arguments.back(), "a package");
    EXPECT_EQ(std::count(add.Arguments.begin(), add.Arguments.end(), std::string(kFolder)), 0);
    EXPECT_TRUE(add.Directory.empty()) << "the folder is a word: the run's own folder stays";
  }
}

TEST(PackageManagerCommands, GiveNpmsSeparatorOnlyBeforeToolWords) {
  EXPECT_EQ(commandLine(createCommand(PackageManager::Npm, "vite@9.4.1", "frontend", {})),
            "npm create vite@9.4.1 frontend");
}

TEST(PackageManagerInitialManifest, IsACommonJsPackageNamedAsAsked) {
  const nlohmann::json manifest = nlohmann::json::parse(initialManifest("backend"));
  EXPECT_EQ(manifest.at("name"), "backend");
  EXPECT_EQ(manifest.at("version"), "1.0.0");
  EXPECT_EQ(manifest.at("type"), "commonjs");
  EXPECT_TRUE(manifest.at("scripts").is_object()) << "the manifest editor adds scripts to it";
  EXPECT_FALSE(manifest.contains("packageManager"));
}

TEST(PackageManagerField, NamesThePinnedVersionForPnpmAndYarnOnly) {
  EXPECT_EQ(packageManagerField(PackageManager::Pnpm),
            "pnpm@" + std::string(packageManagerRow(PackageManager::Pnpm).Version));
  EXPECT_EQ(packageManagerField(PackageManager::Yarn),
            "yarn@" + std::string(packageManagerRow(PackageManager::Yarn).Version));
  EXPECT_EQ(packageManagerField(PackageManager::Npm), std::nullopt);
  EXPECT_EQ(packageManagerField(PackageManager::Bun), std::nullopt);
}

TEST(PackageManagerImage, InstallsTheManagerThroughNpmAtItsPin) {
  EXPECT_EQ(imageInstallLine(PackageManager::Npm), std::nullopt);
  EXPECT_EQ(imageInstallLine(PackageManager::Pnpm), "RUN npm install -g pnpm@12.31.0");
  EXPECT_EQ(imageInstallLine(PackageManager::Yarn),
            "RUN rm -f /usr/local/bin/yarn /usr/local/bin/yarnpkg && npm install -g @yarnpkg/cli-dist@4.19.0");
  EXPECT_EQ(imageInstallLine(PackageManager::Bun), "RUN npm install -g bun@1.5.0");
  for (PackageManager manager : kManagers) {
    const std::optional<std::string> line = imageInstallLine(manager);
    if (line) {
      EXPECT_EQ(line->find("corepack"), std::string::npos) << *line;
    }
  }
}

TEST(PackageManagerSettings, AllowAndDenyEachBuildInPnpmsWorkspaceFile) {
  const std::array<BuildScript, 2> scripts = {{{"@parcel/watcher", false}, {"esbuild", true}}};
  EXPECT_EQ(pnpmWorkspaceSettings(scripts), "allowBuilds:\n  '@parcel/watcher': false\n  'esbuild': true\n");
  EXPECT_EQ(packagesToBuild(scripts), std::vector<std::string_view>{"esbuild"});
  EXPECT_TRUE(packagesToBuild(kBackendBuildScripts).empty()) << "no script of the backend's must run";
}

TEST(PackageManagerSettings, GiveEachManagerTheFilesItNeedsBeforeItsFirstAdd) {
  const std::vector<ManagerFile> yarn = {{.Path = ".yarnrc.yml", .Text = "nodeLinker: node-modules\n"},
                                         {.Path = "yarn.lock", .Text = ""}};
  EXPECT_EQ(managerProjectFiles(PackageManager::Yarn, kBackendBuildScripts), yarn);
  const std::vector<ManagerFile> pnpm = {
      {.Path = "pnpm-workspace.yaml", .Text = "allowBuilds:\n  '@parcel/watcher': false\n"}};
  EXPECT_EQ(managerProjectFiles(PackageManager::Pnpm, kBackendBuildScripts), pnpm);
  // A frontend with no build scripts still needs the file: it keeps a pnpm
  // workspace above the project from taking the folder in.
  const std::vector<ManagerFile> pnpmFrontend = {{.Path = "pnpm-workspace.yaml", .Text = "allowBuilds: {}\n"}};
  EXPECT_EQ(managerProjectFiles(PackageManager::Pnpm, {}), pnpmFrontend);
  EXPECT_TRUE(managerProjectFiles(PackageManager::Npm, kBackendBuildScripts).empty());
  EXPECT_TRUE(managerProjectFiles(PackageManager::Bun, kBackendBuildScripts).empty());
}

// The values each real tool passed to a program it started (create, dlx,
// bunx, exec, run) at the versions named.
TEST(PackageManagerUserAgent, NamesTheManagerThatStartedTheProgram) {
  struct Case {
    std::string_view UserAgent;
    std::optional<PackageManager> Manager;
  };
  const std::array<Case, 16> cases = {{
      {"npm/11.19.1 node/v20.20.2 linux x64 workspaces/false", PackageManager::Npm},
      {"pnpm/12.31.0 npm/? node/? linux x64", PackageManager::Pnpm},
      {"pnpm/11.28.6 npm/? node/v26.0.0 linux x64", PackageManager::Pnpm},
      {"pnpm/10.34.11 npm/? node/v20.20.2 linux x64", PackageManager::Pnpm},
      {"yarn/4.19.0 npm/? node/v20.20.2 linux x64", PackageManager::Yarn},
      {"bun/1.5.0 npm/? node/v26.12.1 linux x64", PackageManager::Bun},
      {"pnpm/12.31.0", PackageManager::Pnpm},
      // yarn 1's words are not yarn 4's.
      {"yarn/1.22.22 npm/? node/v20.20.2 linux x64", std::nullopt},
      {"yarn/10.0.0 npm/? node/v24.0.0 linux x64", PackageManager::Yarn},
      {"", std::nullopt},
      {"deno/2.1.0 npm/? deno/2.1.0 linux x86_64", std::nullopt},
      {"cnpm/9.4.0 npminstall/7.12.0 npm/? node/v20.20.2 linux x64", std::nullopt},
      {"npm", std::nullopt},
      {"pnpm/ npm/? node/? linux x64", std::nullopt},
      {" pnpm/12.31.0 npm/? node/? linux x64", std::nullopt},
      {"Pnpm/12.31.0 npm/? node/? linux x64", std::nullopt},
  }};
  for (const Case& c : cases) EXPECT_EQ(managerFromUserAgent(c.UserAgent), c.Manager) << '"' << c.UserAgent << '"';
}

struct PackageManagerOnPath : ::testing::Test {
  ScratchDir dir;
  void SetUp() override {
    std::filesystem::create_directory(dir / "bin");
    std::filesystem::create_directory(dir / "other");
  }
  void program(const std::string& path) {
    std::ofstream(path) << "#!/bin/sh\nexit 0\n";
    ::chmod(path.c_str(), 0755);
  }
};

TEST_F(PackageManagerOnPath, IsQuietWhereTheManagersProgramIs) {
  program(dir / "other/pnpm");
  EXPECT_EQ(managerMissing(PackageManager::Pnpm, dir / "bin" + ":" + dir / "other"), std::nullopt);
}

TEST_F(PackageManagerOnPath, SaysInGermanHowToInstallAMissingManager) {
  // Another manager's program, or a file that may not be run, is no help.
  program(dir / "bin/npm");
  std::ofstream(dir / "bin/yarn") << "#!/bin/sh\n";
  const std::string searchPath = dir / "bin";
  EXPECT_EQ(managerMissing(PackageManager::Yarn, searchPath),
            "Der Paketmanager yarn wurde im Suchpfad (PATH) nicht gefunden. Installiere ihn in der erprobten "
            "Version mit \"npm install -g @yarnpkg/cli-dist@4.19.0\" oder wähle mit --package-manager einen "
            "anderen.\n");
  for (PackageManager manager : {PackageManager::Pnpm, PackageManager::Bun}) {
    const PackageManagerRow& row = packageManagerRow(manager);
    const Failure message = managerMissing(manager, searchPath);
    ASSERT_TRUE(message.has_value()) << row.Name;
    const std::string install = "npm install -g " + std::string(row.NpmPackage) + "@" + std::string(row.Version);
    EXPECT_NE(message->find(install), std::string::npos) << *message;
  }
  EXPECT_EQ(managerMissing(PackageManager::Npm, searchPath), std::nullopt);
  EXPECT_EQ(managerMissing(PackageManager::Npm, ""),
            "Der Paketmanager npm wurde im Suchpfad (PATH) nicht gefunden. npm kommt mit Node.js; installiere "
            "Node.js (https://nodejs.org/) und starte projektstart erneut.\n");
}

}  // namespace

// The images and the editor tasks of each manager name it with the words of
// its row: a text changed by hand cannot drift from the table.
TEST(PackageManagerTexts, NameTheManagerWithTheWordsOfItsRow) {
  struct Texts {
    PackageManager manager;
    std::string_view smallImage, viteImage, smallTasks, viteTasks;
  };
  const std::vector<Texts> cases = {
      {PackageManager::Pnpm, textbausteine::SmallWebProjectDockerfilePnpm,
       textbausteine::MediumProjectViteDockerfilePnpm, vscode::TasksJsonSmallPnpm, vscode::TasksJsonMediumVitePnpm},
      {PackageManager::Yarn, textbausteine::SmallWebProjectDockerfileYarn,
       textbausteine::MediumProjectViteDockerfileYarn, vscode::TasksJsonSmallYarn, vscode::TasksJsonMediumViteYarn},
      {PackageManager::Bun, textbausteine::SmallWebProjectDockerfileBun, textbausteine::MediumProjectViteDockerfileBun,
       vscode::TasksJsonSmallBun, vscode::TasksJsonMediumViteBun},
  };
  const auto times = [](std::string_view text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
    return count;
  };
  for (const Texts& c : cases) {
    const PackageManagerRow& row = packageManagerRow(c.manager);
    SCOPED_TRACE(row.Name);
    // Appended, not "literal" + string: g++ -O3 warns of an overlap there
    // that cannot happen (-Wrestrict).
    const auto line = [](std::string_view lead, const std::string& rest) {
      std::string text(lead);
      text.append(rest).append("\n");
      return text;
    };
    const std::string install = line("\t", *imageInstallLine(c.manager));
    const std::string frozen = line("\tRUN ", commandLine(frozenInstallCommand(c.manager, false)));
    const std::string production =
        line("\tRUN rm -rf node_modules && ", commandLine(frozenInstallCommand(c.manager, true)));
    const std::array<std::string_view, 1> tsc = {"tsc"};
    const std::string compiler = line("\tRUN ", commandLine(fromPackagesCommand(c.manager, tsc)));
    // Each build stage installs the manager, then installs frozen.
    EXPECT_EQ(times(c.smallImage, install), 1U);
    EXPECT_EQ(times(c.smallImage, frozen), 1U);
    EXPECT_EQ(times(c.smallImage, production), 1U);
    EXPECT_EQ(times(c.smallImage, compiler), 1U);
    EXPECT_EQ(times(c.viteImage, install), 2U);
    EXPECT_EQ(times(c.viteImage, frozen), 2U);
    EXPECT_EQ(times(c.viteImage, production), 1U);
    EXPECT_EQ(times(c.viteImage, "\tRUN " + commandLine(runScriptCommand(c.manager, "build")) + "\n"), 1U);
    for (std::string_view image : {c.smallImage, c.viteImage}) {
      EXPECT_EQ(times(image, std::string(row.Lockfile)), image == c.smallImage ? 2U : 3U);
      EXPECT_EQ(times(image, "npm ci"), 0U);
      EXPECT_EQ(times(image, "npx"), 0U);
      EXPECT_EQ(times(image, "package-lock.json"), 0U);
    }
    const std::array<std::string_view, 2> tsNode = {"ts-node", "src/index.ts"};
    for (std::string_view tasks : {c.smallTasks, c.viteTasks}) {
      EXPECT_EQ(times(tasks, "\"command\": \"" + std::string(row.Name) + " install\","), 1U);
      EXPECT_EQ(times(tasks, "\"command\": \"" + commandLine(fromPackagesCommand(c.manager, tsNode)) + "\","), 1U);
      EXPECT_EQ(times(tasks, "\"npm "), 0U);
      EXPECT_EQ(times(tasks, "npx"), 0U);
    }
    EXPECT_EQ(times(c.viteTasks, "\"command\": \"" + commandLine(runScriptCommand(c.manager, "dev")) + "\","), 2U);
  }
}
