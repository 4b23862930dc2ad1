#pragma once
/// The package managers a project can be made with (--package-manager) and,
/// in one table, the words each one takes for what a generator asks of it:
/// set up a package in a folder, add packages to it at exact versions (or as
/// development dependencies), let a create-* package make an app, start a
/// package's program from the registry or from the folder's own packages,
/// run a script of a package, install frozen from the lockfile for an image,
/// and how an image's build stage gets the manager itself (through npm, at
/// the version pinned here; never through Corepack, which Node.js 25 no
/// longer ships).
///
/// What each manager does beyond those words, and so what a generator must
/// do around them, was found with the real tools at the versions pinned
/// here:
/// - yarn's own init makes a Git repository, an .editorconfig, a README and
///   a lockfile in the folder, and bun's an index.ts, a tsconfig.json, a
///   README and a .gitignore and installs @types/bun at "latest"; for those
///   two the program writes the package's manifest itself (initialManifest)
///   and runs no init.
/// - pnpm's init makes an ES module package unless told otherwise; the
///   backend is CommonJS (its tsconfig and jest.config.js), so the words ask
///   for that, and leave the version pin to the packageManager field.
/// - yarn takes any package.json above the folder (a parent project, one in
///   the user's home) for the project the folder belongs to and refuses to
///   add to it; an empty yarn.lock makes the folder a project of its own, as
///   yarn's own message says. Without `nodeLinker: node-modules` it lays
///   down no node_modules folder, which tsc, jest, nodemon and the image
///   need. Both files come before its first add (managerProjectFiles).
/// - pnpm ends an install with a failure when a dependency has a build
///   script that the project's settings neither allow nor deny; bun and
///   yarn skip such scripts without a word. The project's own settings say
///   it (pnpm-workspace.yaml, read by pnpm 10.34 and later; the older
///   onlyBuiltDependencies list is ignored by pnpm 11 and 12); nothing is
///   ever approved in the user's settings.
/// - pnpm reads the packageManager field and, where it names another pnpm
///   than the one started, fetches that one or fails; yarn 4 and bun do
///   not read it.
///
/// The words of a run without arguments are not taken from here: those
/// runs keep npm's words as they were.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "failure.h"

enum class PackageManager { Npm, Pnpm, Yarn, Bun };

/// One command a generator starts: the program, its words, and the folder
/// it is started in (empty: the program's own).
struct ManagerCommand {
  std::string Program;
  std::vector<std::string> Arguments;
  std::string Directory;

  bool operator==(const ManagerCommand&) const = default;
};

/// Where a row's words name the package's folder.
inline constexpr std::string_view kFolder = "<folder>";

/// A manager's row of the table. Each span of words is the command's
/// beginning; what the caller names (packages, the script, the app's
/// words) follows it.
struct PackageManagerRow {
  PackageManager Manager;
  /// As --package-manager takes it; also the program started for it.
  std::string_view Name;
  /// The version this release was proven with, and the npm package that
  /// carries the manager (empty for npm, which comes with Node.js).
  std::string_view Version;
  std::string_view NpmPackage;
  /// Run in the package's folder; none: the program writes the manifest.
  std::span<const std::string_view> Init;
  /// Adds packages at exact versions to the package in kFolder; AsDev
  /// follows it for development dependencies.
  std::span<const std::string_view> Add;
  std::span<const std::string_view> AsDev;
  /// Lets a create-* package make an app: followed by "vite@X", the app's
  /// folder and the tool's own words, which npm alone wants after "--".
  std::span<const std::string_view> Create;
  bool CreateWantsSeparator;
  /// Starts a package's program fetched from the registry, and a program of
  /// the folder's own packages.
  std::span<const std::string_view> FromRegistry;
  std::span<const std::string_view> FromPackages;
  /// Runs a script of the package's manifest ("bun test" would be bun's own
  /// test runner, "bun build" its bundler: the word run is always there).
  std::span<const std::string_view> RunScript;
  /// Installs everything from the lockfile, failing where the manifest and
  /// the lockfile disagree, for an image's build stage; and only the
  /// dependencies that are not for development, for its final stage.
  std::span<const std::string_view> FrozenInstall;
  std::span<const std::string_view> FrozenProductionInstall;
  std::string_view Lockfile;
  /// The word the React Native CLI's --pm takes for it; none for pnpm,
  /// which that CLI does not know.
  std::optional<std::string_view> ReactNativeCliName;
};

/// The table, one row per manager, in the order of the enum.
std::span<const PackageManagerRow> packageManagerTable();
const PackageManagerRow& packageManagerRow(PackageManager manager);

/// The manager --package-manager names, or none; and the accepted names,
/// for a misuse's message ("npm, pnpm, yarn, bun").
std::optional<PackageManager> packageManagerNamed(std::string_view name);
std::string packageManagerNames();

/// The commands, built from the table. `folder` is relative to the run's
/// folder ("backend").
std::optional<ManagerCommand> initCommand(PackageManager manager, std::string_view folder);
ManagerCommand addCommand(PackageManager manager, std::string_view folder, std::span<const std::string_view> packages,
                          bool asDevDependencies = false);
ManagerCommand createCommand(PackageManager manager, std::string_view creator, std::string_view appFolder,
                             std::span<const std::string_view> toolWords);
ManagerCommand fromRegistryCommand(PackageManager manager, std::span<const std::string_view> words);
ManagerCommand fromPackagesCommand(PackageManager manager, std::span<const std::string_view> words);
ManagerCommand runScriptCommand(PackageManager manager, std::string_view script);
ManagerCommand frozenInstallCommand(PackageManager manager, bool production);

/// A command as a shell line, for a Dockerfile, an editor task or the next
/// steps: its words joined by spaces (they hold nothing a shell would
/// take apart). The folder is not part of it.
std::string commandLine(const ManagerCommand& command);

/// The manifest the program writes where the manager's own init does not
/// fit (initCommand has none): npm's fields of `npm init -y` for a
/// CommonJS package, so that later edits of the manifest meet the same
/// text whichever manager made it.
std::string initialManifest(std::string_view packageName);

/// The value of the manifest's packageManager field ("pnpm@10.0.0") for a
/// manager that reads it or whose own init writes it (pnpm, yarn), or none.
std::optional<std::string> packageManagerField(PackageManager manager);

/// The build stage's RUN line that installs the manager (none for npm,
/// which the Node.js image has). Node.js 24's images carry yarn 1 as links
/// in /usr/local/bin, which npm refuses to overwrite: they go first.
std::optional<std::string> imageInstallLine(PackageManager manager);

/// A dependency whose install script a project meets, and whether the
/// script must run for the project to work.
struct BuildScript {
  std::string_view Package;
  bool Runs;
};

/// The backend's: @parcel/watcher comes with jest's file map and ships its
/// program as an optional dependency, so its script (a build from source
/// where none fits) need not run. The Vite frontend's packages have none.
inline constexpr std::array<BuildScript, 1> kBackendBuildScripts = {{{"@parcel/watcher", false}}};

/// A file of the manager's that a package's folder needs before the first
/// add, relative to that folder, with its text.
struct ManagerFile {
  std::string_view Path;
  std::string Text;

  bool operator==(const ManagerFile&) const = default;
};

/// yarn's .yarnrc.yml and empty yarn.lock; pnpm's pnpm-workspace.yaml, also
/// where no build is to be decided: without one of its own, a folder below
/// another pnpm workspace (a parent folder's pnpm-workspace.yaml) belongs to
/// that one, which then gets the lockfile and node_modules. None for npm and
/// bun. create-vite makes its app only in an empty folder: the frontend's
/// files come after it, before the first add.
std::vector<ManagerFile> managerProjectFiles(PackageManager manager, std::span<const BuildScript> scripts);

/// pnpm-workspace.yaml's text: each package allowed or denied its build
/// (an empty map where there is none).
std::string pnpmWorkspaceSettings(std::span<const BuildScript> scripts);

/// The packages whose scripts must run, for bun's trustedDependencies and
/// yarn's dependenciesMeta (`"<name>": {"built": true}`) in the manifest;
/// the field is written only when there is one.
std::vector<std::string_view> packagesToBuild(std::span<const BuildScript> scripts);

/// The manager that started the program through a launcher, from
/// npm_config_user_agent ("pnpm/12.0.0 npm/? node/v24.0.0 linux x64"), or
/// none: unset, empty, another tool, or yarn 1, whose words differ from
/// yarn 4's.
std::optional<PackageManager> managerFromUserAgent(std::string_view userAgent);

/// The German line (with its line end) that a manager is not on PATH and how
/// to install it, or nothing when it is there. `searchPath` is PATH's value.
Failure managerMissing(PackageManager manager, std::string_view searchPath);
