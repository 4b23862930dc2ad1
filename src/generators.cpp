#include "generators.h"

#include <array>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "disk.h"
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

// The words of "npm install --prefix <folder> [--save-dev] <packages>".
std::vector<std::string> npmInstall(std::string_view folder, std::span<const std::string_view> packages,
                                    bool asDevDependencies = false) {
  std::vector<std::string> words = {"install", "--prefix", std::string(folder)};
  if (asDevDependencies) words.emplace_back("--save-dev");
  words.insert(words.end(), packages.begin(), packages.end());
  return words;
}

bool isExpress(const Config& config) { return config.ServerChoice == kExpress; }

// A text of the templates' list (template_list.h), rendered with the
// project's settings and written whole at its path.
void renderFile(Steps& steps, const Template& entry, const Config& config, CallSite caller = CallSite::current(),
                const Condition& when = {}) {
  auto fields = templateFields(config);
  steps.replaceFileFromTemplate(std::string(entry.Path), entry.Text, fields, when, caller);
}

// A text of the list written as it is, where nothing is at its path.
void writeWhereMissing(Steps& steps, const Template& entry, std::string_view failureMessage,
                       const Condition& when = {}) {
  steps.writeFileWhereMissing(std::string(entry.Path), entry.Text, failureMessage, when);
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
// them: npm sets the package up and installs the server's packages, the
// Fastify plugins the kind needs and the development tools, then the
// compiler's configuration is written. A failure names `caller`.
void setUpBackend(Steps& steps, const Config& config, std::span<const std::string_view> fastifyPlugins = {},
                  CallSite caller = CallSite::current()) {
  // npm init writes into its working directory whatever --prefix says.
  steps.runCommand({.Program = "npm", .Arguments = {"init", "-y"}, .Directory = "backend"});
  if (isExpress(config)) {
    steps.runCommand({.Program = "npm", .Arguments = npmInstall("backend", kExpressPackages)});
  } else {
    steps.runCommand({.Program = "npm", .Arguments = npmInstall("backend", kFastifyPackages)});
    if (!fastifyPlugins.empty()) {
      steps.runCommand({.Program = "npm", .Arguments = npmInstall("backend", fastifyPlugins)});
    }
  }
  steps.runCommand(
      {.Program = "npm", .Arguments = npmInstall("backend", kBackendDevTools, /*asDevDependencies=*/true)});
  renderFile(steps, templateNamed("BackendTsConfigTemplate"), config, caller);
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
// the Compose file, the backend's source, the Dockerfile that builds that
// frontend, and the Jest configuration where none is there.
void mediumProjectFiles(Steps& steps, const Config& config, const Template& dockerfile) {
  renderFile(steps,
             config.OptionRun ? templateNamed("MediumProjectDockerComposeOptionRun")
                              : templateNamed("MediumProjectDockerComposeTemplate"),
             config);
  renderFile(steps, mediumIndex(config), config);
  renderFile(steps, dockerfile, config);
  writeWhereMissing(steps, templateNamed("BackendJestConfigTemplate"), kJestConfigFailure);
}

}  // namespace

// NOLINTNEXTLINE(performance-unnecessary-value-param): each generator gets its own copy of the settings
void initializeSmallWebProject(Steps& steps, Config config) {
  steps.announce("Initialisiere ein kleines Webprojekt...\n");
  steps.makeFoldersOrStop("backend/src/static", "Fehler beim Erstellen des statischen Verzeichnisses: ");
  setUpBackend(steps, config, /*fastifyPlugins=*/kFastifyStaticPackages);
  renderFile(steps, smallIndex(config), config);
  renderFile(steps,
             config.OptionRun ? templateNamed("SmallWebProjectDockerfileOptionRun")
                              : templateNamed("SmallWebProjectDockerfileTemplate"),
             config);
  renderFile(steps, config.OptionRun ? templateNamed("DockerComposeOptionRun") : templateNamed("DockerComposeTemplate"),
             config);
  writeWhereMissing(steps, templateNamed("BackendJestConfigTemplate"), kJestConfigFailure);
  copy_default_files(steps, config.FrontendPort, config.BackendPort, FrontendTool::CreateReactApp, config.OptionRun);
  steps.announceDone("Kleines Webprojekt erfolgreich initialisiert.\n");
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): each generator gets its own copy of the settings
void initializeMediumProject(Steps& steps, Config config) {
  if (config.usesVite()) {
    initializeMediumViteProject(steps, config);
    return;
  }
  const std::string manifest = "frontend/package.json";
  const bool repositoryBefore = anythingAt("frontend/.git");
  steps.announce("Initialisiere ein mittleres Projekt...\n");
  // The set-up files below are written only where create-react-app made the
  // app in this run: a folder that was there before (an earlier run, a link
  // to another project) makes it refuse, and what is in that folder is not
  // the run's to change. Its repository is removed unless one was there.
  const Condition appMade{
      .Text = kAppMade,
      .Holds =
          steps.runCommand({.Program = "npx",
                            .Arguments = {"create-react-app", "frontend", "--template", "cra-template-pwa-typescript"},
                            .ToolFolder = "frontend",
                            .Makes = manifest}) &&
          pathExists(manifest)};
  steps.runCommand({.Program = "rm", .Arguments = {"-rf", "./frontend/.git"}},
                   {.Text = kNoRepositoryBefore, .Holds = !repositoryBefore});
  steps.runCommand({.Program = "npm", .Arguments = npmInstall("frontend", kFrontendPackages)});
  steps.makeFoldersOrStop("backend/src", "Fehler beim Erstellen des Backend-Verzeichnisses: ");
  setUpBackend(steps, config);
  mediumProjectFiles(steps, config,
                     config.OptionRun ? templateNamed("MediumProjectDockerfileOptionRun")
                                      : templateNamed("MediumProjectDockerfileTemplate"));
  // What create-react-app leaves out after its own install failed, and the
  // port its development server reads.
  writeWhereMissing(steps, templateNamed("FrontendTsConfigTemplate"), kFrontendConfigFailure, appMade);
  writeWhereMissing(steps, templateNamed("FrontendReactAppEnvTemplate"), kFrontendConfigFailure, appMade);
  const Template& environment = templateNamed("FrontendEnvDevelopmentTemplate");
  steps.writeTemplateFileWhereMissing(std::string(environment.Path), environment.Text, templateFields(config),
                                      kFrontendConfigFailure, appMade);
  steps.editManifest(manifest, {ManifestEntry::Proxy, config.BackendPort});
  steps.editManifest(manifest, {ManifestEntry::StartScript});
  steps.editManifest(manifest, {ManifestEntry::Port, config.FrontendPort});
  copy_default_files(steps, config.FrontendPort, config.BackendPort, FrontendTool::CreateReactApp, config.OptionRun);
  steps.announceDone("Mittleres Projekt erfolgreich initialisiert.\n");
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): each generator gets its own copy of the settings
void initializeMediumViteProject(Steps& steps, Config config) {
  steps.announce("Initialisiere ein mittleres Projekt...\n");
  // As with create-react-app, the PWA plugin and the frontend's
  // configuration come only where create-vite made the app in this run. In
  // a folder that was there with files in it, it makes nothing and ends
  // with status 0: said here, and a failed step. Where it was free to make
  // its app, it must have made its manifest.
  const bool folderFree = takesNewApp("frontend");
  const bool created = steps.runCommand(
      {.Program = "npm",
       .Arguments = {"create", "vite@9", "frontend", "--", "--template", "react-ts", "--no-interactive"},
       .ToolFolder = "frontend",
       .Makes = folderFree ? "frontend/package.json" : ""});
  if (created && !folderFree) {
    steps.reportFailure("Fehler beim Anlegen des Frontends: ",
                        "frontend war nicht leer, create-vite hat nichts angelegt");
  }
  const Condition appMade{.Text = kViteAppMade, .Holds = folderFree && created && pathExists("frontend/package.json")};
  steps.runCommand(
      {.Program = "npm", .Arguments = npmInstall("frontend", kViteFrontendPackages, /*asDevDependencies=*/true)},
      appMade);
  steps.makeFoldersOrStop("backend/src", "Fehler beim Erstellen des Backend-Verzeichnisses: ");
  setUpBackend(steps, config);
  mediumProjectFiles(steps, config,
                     config.OptionRun ? templateNamed("MediumProjectViteDockerfileOptionRun")
                                      : templateNamed("MediumProjectViteDockerfileTemplate"));
  // create-vite's own configuration gives way to one with the PWA plugin,
  // the frontend's port and the backend behind /api; the frontend's
  // manifest stays as create-vite wrote it.
  renderFile(steps, templateNamed("ViteConfigTemplate"), config, CallSite::current(), appMade);
  copy_default_files(steps, config.FrontendPort, config.BackendPort, FrontendTool::Vite, config.OptionRun);
  steps.announceDone("Mittleres Projekt erfolgreich initialisiert.\n");
}

void initializeReactNativeProject(Steps& steps, bool repositoryOfOurOwn) {
  steps.announce("Initialisiere ein neues React Native Projekt...\n");
  std::vector<std::string> words = {"@react-native-community/cli", "init", kReactNativeApp, "--version", "0.87.1"};
  // The tool's own repository would be a second one, and without a Git
  // identity it leaves its files staged without a word.
  if (repositoryOfOurOwn) words.emplace_back("--skip-git-init");
  steps.runCommand({.Program = "npx",
                    .Arguments = words,
                    .ToolFolder = kReactNativeApp,
                    .Makes = std::string(kReactNativeApp) + "/package.json"});
}
