#include "generators.h"

#include <array>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "disk.h"
#include "manifest.h"
#include "package_manager.h"
#include "pinned_versions.h"
#include "steps.h"
#include "stopping.h"
#include "template_list.h"
#include "workspace.h"

namespace {

// What each step installs. The backend's runtime packages for each server;
// the small Fastify project also serves its static folder through a plugin.
constexpr std::array<std::string_view, 4> kExpressPackages = {"express", "dotenv", "@types/express", "@types/dotenv"};
constexpr std::array<std::string_view, 3> kFastifyPackages = {"fastify", "dotenv", "@types/dotenv"};
constexpr std::array<std::string_view, 2> kFastifyStaticPackages = {"@fastify/static", "@types/fastify-static"};
// The backend's development tools, for both web projects.
constexpr std::array<std::string_view, 6> kBackendDevTools = {"nodemon", "typescript@5", "ts-node",
                                                              "jest@30", "ts-jest@29",   "@types/jest@30"};
// create-react-app leaves the PWA template's own dependencies unresolved
// next to today's React; install them with the React they were made for.
constexpr std::array<std::string_view, 23> kFrontendPackages = {
    "react@18",
    "react-dom@18",
    "@testing-library/jest-dom@^5.16.1",
    "@testing-library/react@^13.0.0",
    "@testing-library/user-event@^13.5.0",
    "@types/node@^17.0.10",
    "@types/react@^18.0.0",
    "@types/react-dom@^18.0.0",
    "@types/jest@^27.4.0",
    "typescript@^4.4.2",
    "web-vitals@^2.1.4",
    "workbox-background-sync@^6.4.2",
    "workbox-broadcast-update@^6.4.2",
    "workbox-cacheable-response@^6.4.2",
    "workbox-core@^6.4.2",
    "workbox-expiration@^6.4.2",
    "workbox-google-analytics@^6.4.2",
    "workbox-navigation-preload@^6.4.2",
    "workbox-precaching@^6.4.2",
    "workbox-range-requests@^6.4.2",
    "workbox-routing@^6.4.2",
    "workbox-strategies@^6.4.2",
    "workbox-streams@^6.4.2",
};

// The words of "npm install --prefix <folder> [--save-dev] <packages>"; a
// pinned run names each package's exact version (pinned_versions.h).
std::vector<std::string> npmInstall(const Config& config, std::string_view folder,
                                    std::span<const std::string_view> packages, bool asDevDependencies = false) {
  return npmInstallWords(folder, packages, asDevDependencies, config.Pinned);
}

PackageManager managerOf(const Config& config) {
  return packageManagerNamed(config.Manager).value_or(PackageManager::Npm);
}

Command commandOf(ManagerCommand command) {
  return {.Program = std::move(command.Program),
          .Arguments = std::move(command.Arguments),
          .Directory = std::move(command.Directory)};
}

// The command that adds `packages` to the package in `folder`: npm's words
// as they always were, another manager's from its row.
Command installCommand(const Config& config, std::string_view folder, std::span<const std::string_view> packages,
                       bool asDevDependencies = false) {
  const PackageManager manager = managerOf(config);
  if (manager == PackageManager::Npm) {
    return {.Program = "npm", .Arguments = npmInstall(config, folder, packages, asDevDependencies)};
  }
  std::vector<std::string> specs;
  for (std::string_view package : packages) specs.push_back(config.Pinned ? pinnedSpec(package) : std::string(package));
  const std::vector<std::string_view> named(specs.begin(), specs.end());
  return commandOf(addCommand(manager, folder, named, asDevDependencies));
}

// What a package's folder needs of a manager other than npm before its
// first add, after the step `after` (and, where `when` says, only then):
// the manager's own files (pnpm's settings with the builds it allows,
// yarn's) and the packageManager field where the manager reads it. Gives
// the place of the last, or `after` where there is none.
std::size_t managerSetUp(std::vector<Step>& steps, const Config& config, std::string_view folder,
                         std::span<const BuildScript> scripts, std::size_t after, const When& when = {}) {
  const PackageManager manager = managerOf(config);
  std::size_t last = after;
  for (const ManagerFile& file : managerProjectFiles(manager, scripts)) {
    std::string path(folder);
    path += '/';
    path += file.Path;
    std::string failure = "Fehler beim Schreiben von " + path + ": ";
    Step step = writeFileWhereMissing(path, file.Text, std::move(failure), {after}, when);
    // The lockfile is the manager's, which fills the empty one that marks
    // the folder as a project of its own; its settings are the program's.
    step.ToolsFile = file.Path == packageManagerRow(manager).Lockfile;
    last = add(steps, std::move(step));
  }
  if (auto field = packageManagerField(manager)) {
    ManifestEdit edit{.Entry = ManifestEntry::PackageManagerField, .Port = 0, .Value = *field};
    Step step = editManifest(std::string(folder) + "/package.json", std::move(edit), {last});
    step.If = when;
    last = add(steps, std::move(step));
  }
  return last;
}

// A tool that npx runs, as the run names it.
std::string tool(const Config& config, std::string_view name) {
  return config.Pinned ? pinnedSpec(name) : std::string(name);
}

bool isExpress(const Config& config) { return config.ServerChoice == kExpress; }

// A text of the templates' list (template_list.h), rendered with the
// project's settings and written whole at its path.
Step renderFile(const Template& entry, const Config& config, std::vector<std::size_t> after = {}, When when = {},
                CallSite caller = CallSite::current()) {
  return replaceFileFromTemplate(std::string(entry.Path), std::string(entry.Text), ownedFields(templateFields(config)),
                                 std::move(after), std::move(when), caller);
}

// A text of the list written as it is, where nothing is at its path.
Step writeWhereMissing(const Template& entry, std::string_view failureMessage, std::vector<std::size_t> after = {},
                       When when = {}) {
  return writeFileWhereMissing(std::string(entry.Path), std::string(entry.Text), std::string(failureMessage),
                               std::move(after), std::move(when));
}

// The images: a run with answer options builds its own, and another
// package manager than npm its own variant of that.
const Template& smallDockerfile(const Config& config) {
  if (!config.OptionRun) return templateNamed("SmallWebProjectDockerfileTemplate");
  switch (managerOf(config)) {
    case PackageManager::Pnpm:
      return templateNamed("SmallWebProjectDockerfilePnpm");
    case PackageManager::Yarn:
      return templateNamed("SmallWebProjectDockerfileYarn");
    case PackageManager::Bun:
      return templateNamed("SmallWebProjectDockerfileBun");
    case PackageManager::Npm:
      break;
  }
  return templateNamed("SmallWebProjectDockerfileOptionRun");
}

const Template& viteDockerfile(const Config& config) {
  if (!config.OptionRun) return templateNamed("MediumProjectViteDockerfileTemplate");
  switch (managerOf(config)) {
    case PackageManager::Pnpm:
      return templateNamed("MediumProjectViteDockerfilePnpm");
    case PackageManager::Yarn:
      return templateNamed("MediumProjectViteDockerfileYarn");
    case PackageManager::Bun:
      return templateNamed("MediumProjectViteDockerfileBun");
    case PackageManager::Npm:
      break;
  }
  return templateNamed("MediumProjectViteDockerfileOptionRun");
}

// The backend's source of each kind and server; a run with answer options
// writes its own.
const Template& smallIndex(const Config& config) {
  if (config.OptionRun) {
    return isExpress(config) ? templateNamed("SmallWebProjectExpressIndexOptionRun")
                             : templateNamed("SmallWebProjectFastifyIndexOptionRun");
  }
  return isExpress(config) ? templateNamed("SmallWebProjectExpressIndexTemplate")
                           : templateNamed("SmallWebProjectFastifyIndexTemplate");
}

const Template& mediumIndex(const Config& config) {
  if (config.OptionRun) {
    return isExpress(config) ? templateNamed("MediumProjectExpressIndexOptionRun")
                             : templateNamed("MediumProjectFastifyIndexOptionRun");
  }
  return isExpress(config) ? templateNamed("MediumProjectExpressIndexTemplate")
                           : templateNamed("MediumProjectFastifyIndexTemplate");
}

// The backend's package and its TypeScript set-up, as both web kinds make
// them, after the step that makes `folder`: npm sets the package up and
// installs the server's packages, the Fastify plugins the kind needs and the
// development tools, then the compiler's configuration is written. A
// failure names `caller`. Gives the place of the last npm step.
std::size_t setUpBackend(std::vector<Step>& steps, const Config& config, std::size_t folder,
                         std::span<const std::string_view> fastifyPlugins = {}, CallSite caller = CallSite::current()) {
  const PackageManager manager = managerOf(config);
  std::size_t npm = folder;
  if (manager == PackageManager::Npm) {
    // npm init writes into its working directory whatever --prefix says.
    npm = add(steps, runCommand({.Program = "npm", .Arguments = {"init", "-y"}, .Directory = "backend"}, {folder}));
  } else if (auto init = initCommand(manager, "backend")) {
    npm = add(steps, runCommand(commandOf(*init), {folder}));
  } else {
    // The manager's own init makes more than the package (initialManifest).
    npm = add(steps, toolsFileWhereMissing("backend/package.json", initialManifest("backend"),
                                           "Fehler beim Schreiben von backend/package.json: ", {folder}));
  }
  npm = managerSetUp(steps, config, "backend", kBackendBuildScripts, npm);
  // A run with answer options gives the package its scripts (manifest.h).
  if (config.OptionRun) {
    for (ManifestEntry script : kBackendScripts)
      npm = add(steps, editManifest("backend/package.json", {script}, {npm}));
  }
  if (isExpress(config)) {
    npm = add(steps, runCommand(installCommand(config, "backend", kExpressPackages), {npm}));
  } else {
    npm = add(steps, runCommand(installCommand(config, "backend", kFastifyPackages), {npm}));
    if (!fastifyPlugins.empty()) npm = add(steps, runCommand(installCommand(config, "backend", fastifyPlugins), {npm}));
  }
  npm = add(steps, runCommand(installCommand(config, "backend", kBackendDevTools, /*asDevDependencies=*/true), {npm}));
  add(steps, renderFile(templateNamed("BackendTsConfigTemplate"), config, {folder}, {}, caller));
  return npm;
}

// The frontend's set-up files are the run's to write only in an app that
// create-react-app made.
constexpr std::string_view kAppMade = "create-react-app die App gemacht hat";
// The frontend's repository is the run's to remove wherever nothing was at
// frontend/.git before the run, whatever create-react-app did: one that was
// there (a frontend folder that held only the user's own repository, which
// create-react-app accepts) stays.
constexpr std::string_view kNoRepositoryBefore = "frontend/.git vor dem Lauf fehlte";

// Whether anything is at `path`, a link that leads nowhere too.
bool anythingAt(const std::string& path) {
  std::error_code failure;
  return std::filesystem::symlink_status(path, failure).type() != std::filesystem::file_type::not_found;
}

// The PWA plugin goes into the one install that also installs the packages
// of create-vite's manifest.
constexpr std::array<std::string_view, 1> kViteFrontendPackages = {"vite-plugin-pwa@2"};

// The development tools of a Vite frontend's install: the PWA plugin, and
// in a pinned run create-vite's own tools before it.
std::vector<std::string_view> viteDevTools(const Config& config) {
  std::vector<std::string_view> packages;
  if (config.Pinned) packages.assign(kViteAppDevTools.begin(), kViteAppDevTools.end());
  packages.insert(packages.end(), kViteFrontendPackages.begin(), kViteFrontendPackages.end());
  return packages;
}
constexpr std::string_view kViteAppMade = "create-vite die App gemacht hat";

// create-vite makes its app only in a folder that is missing or holds
// nothing but a .git; any other it leaves alone, saying "Operation
// cancelled", and ends with status 0 all the same.
bool takesNewApp(const std::string& folder) {
  if (isMissing(folder)) return true;
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return false;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    if (entry->path().filename() != ".git") return false;
  }
  return !error;
}

// How a set-up file that cannot be written is reported.
constexpr std::string_view kJestConfigFailure = "Fehler beim Schreiben der Jest-Konfiguration: ";
constexpr std::string_view kFrontendConfigFailure = "Fehler beim Schreiben der Frontend-Konfiguration: ";

// The medium project's files after its frontend, whichever tool made that:
// the Compose file, the backend's source (in the folder `backend` makes),
// the Dockerfile that builds that frontend, and the Jest configuration where
// none is there. Gives the place of the last.
std::size_t mediumProjectFiles(std::vector<Step>& steps, const Config& config, const Template& dockerfile,
                               std::size_t backend) {
  add(steps, renderFile(config.OptionRun ? templateNamed("MediumProjectDockerComposeOptionRun")
                                         : templateNamed("MediumProjectDockerComposeTemplate"),
                        config));
  add(steps, renderFile(mediumIndex(config), config, {backend}));
  add(steps, renderFile(dockerfile, config));
  return add(steps, writeWhereMissing(templateNamed("BackendJestConfigTemplate"), kJestConfigFailure, {backend}));
}

// The workspace defaults after the steps in `after`, then the success message.
void finish(std::vector<Step>& steps, std::vector<Step> workspace, const std::vector<std::size_t>& after,
            std::string done) {
  const std::size_t first = append(steps, std::move(workspace), after);
  std::vector<std::size_t> all = after;
  for (std::size_t i = first; i < steps.size(); ++i) all.push_back(i);
  Step last = sayDone(std::move(done));
  last.After = std::move(all);
  add(steps, std::move(last));
}

}  // namespace

std::vector<Step> initializeSmallWebProject(const Config& config) {
  std::vector<Step> steps;
  add(steps, say("Initialisiere ein kleines Webprojekt...\n"));
  const std::size_t folder =
      add(steps, makeFoldersOrStop("backend/src/static", "Fehler beim Erstellen des statischen Verzeichnisses: "));
  const std::size_t npm = setUpBackend(steps, config, folder, /*fastifyPlugins=*/kFastifyStaticPackages);
  add(steps, renderFile(smallIndex(config), config, {folder}));
  add(steps, renderFile(smallDockerfile(config), config));
  add(steps,
      renderFile(config.OptionRun ? templateNamed("DockerComposeOptionRun") : templateNamed("DockerComposeTemplate"),
                 config));
  const std::size_t jest =
      add(steps, writeWhereMissing(templateNamed("BackendJestConfigTemplate"), kJestConfigFailure, {folder}));
  finish(steps,
         copy_default_files(config.FrontendPort, config.BackendPort, FrontendTool::CreateReactApp, config.OptionRun,
                            managerOf(config)),
         {npm, jest}, "Kleines Webprojekt erfolgreich initialisiert.\n");
  return steps;
}

std::vector<Step> initializeMediumProject(const Config& config) {
  if (config.usesVite()) return initializeMediumViteProject(config);
  const std::string manifest = "frontend/package.json";
  const bool repositoryBefore = anythingAt("frontend/.git");
  std::vector<Step> steps;
  add(steps, say("Initialisiere ein mittleres Projekt...\n"));
  // The set-up files below are written only where create-react-app made the
  // app in this run: a folder that was there before (an earlier run, a link
  // to another project) makes it refuse, and what is in that folder is not
  // the run's to change. Its repository is removed unless one was there.
  const std::size_t app =
      add(steps, runCommand({.Program = "npx",
                             .Arguments = {tool(config, "create-react-app"), "frontend", "--template",
                                           tool(config, "cra-template-pwa-typescript")},
                             .ToolFolder = "frontend",
                             .Makes = manifest}));
  const std::size_t made = add(
      steps, ask(std::string(kAppMade), {.Reads = app, .Holds = [manifest] { return pathExists(manifest); }}, true));
  const std::size_t rm = add(steps, runCommand({.Program = "rm", .Arguments = {"-rf", "./frontend/.git"}}, {app},
                                               {.Text = std::string(kNoRepositoryBefore),
                                                .Holds = [repositoryBefore] { return !repositoryBefore; }}));
  const std::size_t install =
      add(steps, runCommand({.Program = "npm", .Arguments = npmInstall(config, "frontend", kFrontendPackages)}, {rm}));
  const std::size_t backend =
      add(steps, makeFoldersOrStop("backend/src", "Fehler beim Erstellen des Backend-Verzeichnisses: "));
  const std::size_t npm = setUpBackend(steps, config, backend);
  const std::size_t files = mediumProjectFiles(steps, config,
                                               config.OptionRun ? templateNamed("MediumProjectDockerfileOptionRun")
                                                                : templateNamed("MediumProjectDockerfileTemplate"),
                                               backend);
  // What create-react-app leaves out after its own install failed, and the
  // port its development server reads.
  const When appMade{.Text = std::string(kAppMade), .Reads = made};
  add(steps, writeWhereMissing(templateNamed("FrontendTsConfigTemplate"), kFrontendConfigFailure, {install}, appMade));
  add(steps,
      writeWhereMissing(templateNamed("FrontendReactAppEnvTemplate"), kFrontendConfigFailure, {install}, appMade));
  const Template& environment = templateNamed("FrontendEnvDevelopmentTemplate");
  add(steps, writeTemplateFileWhereMissing(std::string(environment.Path), std::string(environment.Text),
                                           ownedFields(templateFields(config)), std::string(kFrontendConfigFailure),
                                           {install}, appMade));
  std::size_t edit = add(steps, editManifest(manifest, {ManifestEntry::Proxy, config.BackendPort}, {install}));
  edit = add(steps, editManifest(manifest, {ManifestEntry::StartScript}, {edit}));
  edit = add(steps, editManifest(manifest, {ManifestEntry::Port, config.FrontendPort}, {edit}));
  // create-vite's app has its "dev"; a run with answer options gives this
  // one the same, so that both frontends start alike.
  if (config.OptionRun) edit = add(steps, editManifest(manifest, {ManifestEntry::FrontendDevScript}, {edit}));
  finish(steps,
         copy_default_files(config.FrontendPort, config.BackendPort, FrontendTool::CreateReactApp, config.OptionRun),
         {edit, npm, files}, "Mittleres Projekt erfolgreich initialisiert.\n");
  return steps;
}

std::vector<Step> initializeMediumViteProject(const Config& config) {
  std::vector<Step> steps;
  add(steps, say("Initialisiere ein mittleres Projekt...\n"));
  // As with create-react-app, the PWA plugin and the frontend's
  // configuration come only where create-vite made the app in this run. In
  // a folder that was there with files in it, it makes nothing and ends
  // with status 0: said here, and a failed step. Where it was free to make
  // its app, it must have made its manifest.
  const bool folderFree = takesNewApp("frontend");
  const std::string creator = config.Pinned ? pinnedCreateSpec("vite@9") : "vite@9";
  constexpr std::array<std::string_view, 3> kCreateViteWords = {"--template", "react-ts", "--no-interactive"};
  Command create = commandOf(createCommand(managerOf(config), creator, "frontend", kCreateViteWords));
  create.ToolFolder = "frontend";
  create.Makes = folderFree ? "frontend/package.json" : "";
  create.AdviceFrom = "Done. Now run:";
  const std::size_t app = add(steps, runCommand(std::move(create)));
  if (!folderFree) {
    add(steps, reportFailure("Fehler beim Anlegen des Frontends: ",
                             "frontend war nicht leer, create-vite hat nichts angelegt", {.Reads = app}));
  }
  const std::size_t made = add(
      steps,
      ask(std::string(kViteAppMade),
          {.Reads = app, .Holds = [folderFree] { return folderFree && pathExists("frontend/package.json"); }}, true));
  const When appMade{.Text = std::string(kViteAppMade), .Reads = made};
  // A pinned run names create-vite's own packages at their exact versions
  // too, the app's dependencies first.
  std::size_t install = managerSetUp(steps, config, "frontend", {}, made, appMade);
  if (config.Pinned) {
    install = add(steps, runCommand(installCommand(config, "frontend", kViteAppDependencies), {install}, appMade));
  }
  const std::size_t plugin =
      add(steps, runCommand(installCommand(config, "frontend", viteDevTools(config), /*asDevDependencies=*/true),
                            {install}, appMade));
  const std::size_t backend =
      add(steps, makeFoldersOrStop("backend/src", "Fehler beim Erstellen des Backend-Verzeichnisses: "));
  const std::size_t npm = setUpBackend(steps, config, backend);
  const std::size_t files = mediumProjectFiles(steps, config, viteDockerfile(config), backend);
  // create-vite's own configuration gives way to one with the PWA plugin,
  // the frontend's port and the backend behind /api; the frontend's
  // manifest stays as create-vite wrote it.
  const std::size_t viteConfig = add(steps, renderFile(templateNamed("ViteConfigTemplate"), config, {plugin}, appMade));
  // The page is named after the project rather than after its folder.
  add(steps, renderFile(templateNamed("ViteIndexHtmlTemplate"), config, {made}, appMade));
  finish(steps,
         copy_default_files(config.FrontendPort, config.BackendPort, FrontendTool::Vite, config.OptionRun,
                            managerOf(config)),
         {viteConfig, npm, files}, "Mittleres Projekt erfolgreich initialisiert.\n");
  return steps;
}

std::vector<Step> initializeReactNativeProject(bool repositoryOfOurOwn, bool pinned, PackageManager manager) {
  const std::string cli = "@react-native-community/cli";
  std::vector<std::string> words = {pinned ? pinnedSpec(cli) : cli, "init", kReactNativeApp, "--version", "0.87.1"};
  // The tool's own repository would be a second one, and without a Git
  // identity it leaves its files staged without a word.
  if (repositoryOfOurOwn) words.emplace_back("--skip-git-init");
  Command command{.Program = "npx", .Arguments = words};
  // Another manager starts the tool and is the one the tool installs the
  // app's packages with (the options' check keeps out one it does not know).
  if (manager != PackageManager::Npm) {
    if (auto name = packageManagerRow(manager).ReactNativeCliName) {
      words.emplace_back("--pm");
      words.emplace_back(*name);
    }
    const std::vector<std::string_view> named(words.begin(), words.end());
    command = commandOf(fromRegistryCommand(manager, named));
  }
  command.ToolFolder = kReactNativeApp;
  command.Makes = std::string(kReactNativeApp) + "/package.json";
  std::vector<Step> steps;
  add(steps, say("Initialisiere ein neues React Native Projekt...\n"));
  add(steps, runCommand(std::move(command)));
  return steps;
}
