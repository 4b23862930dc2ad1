#include "package_manager.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "exec.h"

namespace {

using Words = std::span<const std::string_view>;

// npm: init writes into its working directory whatever --prefix says.
constexpr std::array<std::string_view, 2> kNpmInit = {"init", "-y"};
constexpr std::array<std::string_view, 4> kNpmAdd = {"install", "--prefix", kFolder, "--save-exact"};
constexpr std::array<std::string_view, 1> kNpmAsDev = {"--save-dev"};
constexpr std::array<std::string_view, 1> kNpmCreate = {"create"};
constexpr std::array<std::string_view, 1> kNpx = {"npx"};
constexpr std::array<std::string_view, 2> kNpmRun = {"npm", "run"};
constexpr std::array<std::string_view, 2> kNpmCi = {"npm", "ci"};
constexpr std::array<std::string_view, 3> kNpmCiProduction = {"npm", "ci", "--omit=dev"};

// pnpm: a CommonJS package, and no version pin of init's own (it would also
// write devEngines, which fetches another pnpm where versions differ).
constexpr std::array<std::string_view, 4> kPnpmInit = {"init", "--init-type", "commonjs", "--no-init-package-manager"};
constexpr std::array<std::string_view, 4> kPnpmAdd = {"add", "--dir", kFolder, "--save-exact"};
constexpr std::array<std::string_view, 1> kPnpmAsDev = {"--save-dev"};
constexpr std::array<std::string_view, 1> kPnpmCreate = {"create"};
constexpr std::array<std::string_view, 2> kPnpmDlx = {"pnpm", "dlx"};
constexpr std::array<std::string_view, 2> kPnpmExec = {"pnpm", "exec"};
constexpr std::array<std::string_view, 2> kPnpmRun = {"pnpm", "run"};
constexpr std::array<std::string_view, 3> kPnpmFrozen = {"pnpm", "install", "--frozen-lockfile"};
constexpr std::array<std::string_view, 4> kPnpmFrozenProduction = {"pnpm", "install", "--frozen-lockfile", "--prod"};

// yarn 4: --cwd comes before the command. Its production install
// ("workspaces focus") does not hold the lockfile to the manifest; the build
// stage's --immutable install of the same two files does.
constexpr std::array<std::string_view, 4> kYarnAdd = {"--cwd", kFolder, "add", "--exact"};
constexpr std::array<std::string_view, 1> kYarnAsDev = {"--dev"};
constexpr std::array<std::string_view, 1> kYarnCreate = {"create"};
constexpr std::array<std::string_view, 2> kYarnDlx = {"yarn", "dlx"};
constexpr std::array<std::string_view, 2> kYarnExec = {"yarn", "exec"};
constexpr std::array<std::string_view, 2> kYarnRun = {"yarn", "run"};
constexpr std::array<std::string_view, 3> kYarnFrozen = {"yarn", "install", "--immutable"};
constexpr std::array<std::string_view, 4> kYarnFrozenProduction = {"yarn", "workspaces", "focus", "--production"};

// bun: bunx takes a program of the folder's packages first, then the
// registry's.
constexpr std::array<std::string_view, 4> kBunAdd = {"add", "--cwd", kFolder, "--exact"};
constexpr std::array<std::string_view, 1> kBunAsDev = {"--dev"};
constexpr std::array<std::string_view, 1> kBunCreate = {"create"};
constexpr std::array<std::string_view, 1> kBunx = {"bunx"};
constexpr std::array<std::string_view, 2> kBunRun = {"bun", "run"};
constexpr std::array<std::string_view, 3> kBunFrozen = {"bun", "install", "--frozen-lockfile"};
constexpr std::array<std::string_view, 4> kBunFrozenProduction = {"bun", "install", "--frozen-lockfile",
                                                                  "--production"};

// clang-format off
const std::array<PackageManagerRow, 4> kTable = {{
    {.Manager = PackageManager::Npm, .Name = "npm", .Version = "", .NpmPackage = "",
     .Init = kNpmInit, .Add = kNpmAdd, .AsDev = kNpmAsDev, .Create = kNpmCreate, .CreateWantsSeparator = true,
     .FromRegistry = kNpx, .FromPackages = kNpx, .RunScript = kNpmRun,
     .FrozenInstall = kNpmCi, .FrozenProductionInstall = kNpmCiProduction,
     .Lockfile = "package-lock.json", .ReactNativeCliName = "npm"},
    {.Manager = PackageManager::Pnpm, .Name = "pnpm", .Version = "12.31.0", .NpmPackage = "pnpm",
     .Init = kPnpmInit, .Add = kPnpmAdd, .AsDev = kPnpmAsDev, .Create = kPnpmCreate, .CreateWantsSeparator = false,
     .FromRegistry = kPnpmDlx, .FromPackages = kPnpmExec, .RunScript = kPnpmRun,
     .FrozenInstall = kPnpmFrozen, .FrozenProductionInstall = kPnpmFrozenProduction,
     .Lockfile = "pnpm-lock.yaml", .ReactNativeCliName = std::nullopt},
    {.Manager = PackageManager::Yarn, .Name = "yarn", .Version = "4.19.0", .NpmPackage = "@yarnpkg/cli-dist",
     .Init = {}, .Add = kYarnAdd, .AsDev = kYarnAsDev, .Create = kYarnCreate, .CreateWantsSeparator = false,
     .FromRegistry = kYarnDlx, .FromPackages = kYarnExec, .RunScript = kYarnRun,
     .FrozenInstall = kYarnFrozen, .FrozenProductionInstall = kYarnFrozenProduction,
     .Lockfile = "yarn.lock", .ReactNativeCliName = "yarn"},
    {.Manager = PackageManager::Bun, .Name = "bun", .Version = "1.5.0", .NpmPackage = "bun",
     .Init = {}, .Add = kBunAdd, .AsDev = kBunAsDev, .Create = kBunCreate, .CreateWantsSeparator = false,
     .FromRegistry = kBunx, .FromPackages = kBunx, .RunScript = kBunRun,
     .FrozenInstall = kBunFrozen, .FrozenProductionInstall = kBunFrozenProduction,
     .Lockfile = "bun.lock", .ReactNativeCliName = "bun"},
}};
// clang-format on

void append(std::vector<std::string>& words, Words more, std::string_view folder = "") {
  for (std::string_view word : more) words.emplace_back(word == kFolder ? folder : word);
}

// A command whose first word is its program ("npx", or "pnpm" "dlx").
ManagerCommand startedBy(Words program, Words words) {
  ManagerCommand command{.Program = std::string(program.front()), .Arguments = {}, .Directory = ""};
  append(command.Arguments, program.subspan(1));
  append(command.Arguments, words);
  return command;
}

}  // namespace

std::span<const PackageManagerRow> packageManagerTable() { return kTable; }

const PackageManagerRow& packageManagerRow(PackageManager manager) {
  return kTable.at(static_cast<std::size_t>(manager));
}

std::optional<PackageManager> packageManagerNamed(std::string_view name) {
  for (const PackageManagerRow& row : kTable) {
    if (row.Name == name) return row.Manager;
  }
  return std::nullopt;
}

std::string packageManagerNames() {
  std::string names;
  for (const PackageManagerRow& row : kTable) {
    if (!names.empty()) names += ", ";
    names += row.Name;
  }
  return names;
}

std::optional<ManagerCommand> initCommand(PackageManager manager, std::string_view folder) {
  const PackageManagerRow& row = packageManagerRow(manager);
  if (row.Init.empty()) return std::nullopt;
  ManagerCommand command{.Program = std::string(row.Name), .Arguments = {}, .Directory = std::string(folder)};
  append(command.Arguments, row.Init);
  return command;
}

ManagerCommand addCommand(PackageManager manager, std::string_view folder, std::span<const std::string_view> packages,
                          bool asDevDependencies) {
  const PackageManagerRow& row = packageManagerRow(manager);
  ManagerCommand command{.Program = std::string(row.Name), .Arguments = {}, .Directory = ""};
  append(command.Arguments, row.Add, folder);
  if (asDevDependencies) append(command.Arguments, row.AsDev);
  append(command.Arguments, packages);
  return command;
}

ManagerCommand createCommand(PackageManager manager, std::string_view creator, std::string_view appFolder,
                             std::span<const std::string_view> toolWords) {
  const PackageManagerRow& row = packageManagerRow(manager);
  ManagerCommand command{.Program = std::string(row.Name), .Arguments = {}, .Directory = ""};
  append(command.Arguments, row.Create);
  command.Arguments.emplace_back(creator);
  command.Arguments.emplace_back(appFolder);
  if (row.CreateWantsSeparator && !toolWords.empty()) command.Arguments.emplace_back("--");
  append(command.Arguments, toolWords);
  return command;
}

ManagerCommand fromRegistryCommand(PackageManager manager, std::span<const std::string_view> words) {
  return startedBy(packageManagerRow(manager).FromRegistry, words);
}

ManagerCommand fromPackagesCommand(PackageManager manager, std::span<const std::string_view> words) {
  return startedBy(packageManagerRow(manager).FromPackages, words);
}

ManagerCommand runScriptCommand(PackageManager manager, std::string_view script) {
  const std::array<std::string_view, 1> words = {script};
  return startedBy(packageManagerRow(manager).RunScript, words);
}

ManagerCommand frozenInstallCommand(PackageManager manager, bool production) {
  const PackageManagerRow& row = packageManagerRow(manager);
  return startedBy(production ? row.FrozenProductionInstall : row.FrozenInstall, {});
}

std::string commandLine(const ManagerCommand& command) {
  std::string line = command.Program;
  for (const std::string& word : command.Arguments) {
    line += ' ';
    line += word;
  }
  return line;
}

std::string initialManifest(std::string_view packageName) {
  std::string text = "{\n  \"name\": \"";
  text += packageName;
  text +=
      "\",\n"
      "  \"version\": \"1.0.0\",\n"
      "  \"description\": \"\",\n"
      "  \"main\": \"index.js\",\n"
      "  \"scripts\": {\n"
      "    \"test\": \"echo \\\"Error: no test specified\\\" && exit 1\"\n"
      "  },\n"
      "  \"keywords\": [],\n"
      "  \"author\": \"\",\n"
      "  \"license\": \"ISC\",\n"
      "  \"type\": \"commonjs\"\n"
      "}\n";
  return text;
}

std::optional<std::string> packageManagerField(PackageManager manager) {
  if (manager != PackageManager::Pnpm && manager != PackageManager::Yarn) return std::nullopt;
  const PackageManagerRow& row = packageManagerRow(manager);
  std::string field(row.Name);
  field += '@';
  field += row.Version;
  return field;
}

std::optional<std::string> imageInstallLine(PackageManager manager) {
  const PackageManagerRow& row = packageManagerRow(manager);
  if (row.NpmPackage.empty()) return std::nullopt;
  std::string line = "RUN ";
  if (manager == PackageManager::Yarn) line += "rm -f /usr/local/bin/yarn /usr/local/bin/yarnpkg && ";
  line += "npm install -g ";
  line += row.NpmPackage;
  line += '@';
  line += row.Version;
  return line;
}

std::vector<ManagerFile> managerProjectFiles(PackageManager manager, std::span<const BuildScript> scripts) {
  switch (manager) {
    case PackageManager::Yarn:
      return {{.Path = ".yarnrc.yml", .Text = "nodeLinker: node-modules\n"}, {.Path = "yarn.lock", .Text = ""}};
    case PackageManager::Pnpm:
      return {{.Path = "pnpm-workspace.yaml", .Text = pnpmWorkspaceSettings(scripts)}};
    case PackageManager::Npm:
    case PackageManager::Bun:
      break;
  }
  return {};
}

std::string pnpmWorkspaceSettings(std::span<const BuildScript> scripts) {
  if (scripts.empty()) return "allowBuilds: {}\n";
  std::string text = "allowBuilds:\n";
  for (const BuildScript& script : scripts) {
    // Quoted: a scoped name begins with @, which YAML keeps for itself.
    text += "  '";
    text += script.Package;
    text += script.Runs ? "': true\n" : "': false\n";
  }
  return text;
}

std::vector<std::string_view> packagesToBuild(std::span<const BuildScript> scripts) {
  std::vector<std::string_view> names;
  for (const BuildScript& script : scripts) {
    if (script.Runs) names.push_back(script.Package);
  }
  return names;
}

std::optional<PackageManager> managerFromUserAgent(std::string_view userAgent) {
  // The first word is "<name>/<version>"; the others name npm's and
  // Node.js's versions (or "?"), the system and more.
  const std::string_view first = userAgent.substr(0, userAgent.find(' '));
  const std::size_t slash = first.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::optional<PackageManager> manager = packageManagerNamed(first.substr(0, slash));
  if (!manager) return std::nullopt;
  const std::string_view version = first.substr(slash + 1);
  if (version.empty() || version.front() < '0' || version.front() > '9') return std::nullopt;
  if (*manager == PackageManager::Yarn && version.substr(0, version.find('.')) == "1") return std::nullopt;
  return manager;
}

Failure managerMissing(PackageManager manager, std::string_view searchPath) {
  const PackageManagerRow& row = packageManagerRow(manager);
  std::string path;
  if (!lookPath(row.Name, searchPath, path)) return std::nullopt;
  std::string text = "Der Paketmanager ";
  text += row.Name;
  text += " wurde im Suchpfad (PATH) nicht gefunden. ";
  if (row.NpmPackage.empty()) {
    text += "npm kommt mit Node.js; installiere Node.js (https://nodejs.org/) und starte projektstart erneut.\n";
    return text;
  }
  text += "Installiere ihn in der erprobten Version mit \"npm install -g ";
  text += row.NpmPackage;
  text += '@';
  text += row.Version;
  text += "\" oder wähle mit --package-manager einen anderen.\n";
  return text;
}
