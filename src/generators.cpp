#include "generators.h"

#include <string>
#include <vector>

#include "console.h"
#include "disk.h"
#include "exec.h"
#include "fail.h"
#include "manifest.h"
#include "render.h"
#include "textbausteine/backend.h"
#include "textbausteine/container.h"
#include "workspace.h"

namespace {

bool isExpress(const Config& config) { return config.ServerChoice == "express"; }

void renderFile(const std::string& path, std::string_view templateText, const Config& config,
                CallSite caller = CallSite::current()) {
  auto fields = templateFields(config);
  generateFileFromTemplate(path, templateText, fields, caller);
}

// A file the user may already keep: a failure to write it is reported and
// the run goes on.
void reportIfFailed(std::string_view message, const Failure& failure) {
  if (failure) writeOut(std::string(message) + *failure + "\n");
}

}  // namespace

// NOLINTNEXTLINE(performance-unnecessary-value-param): each generator gets its own copy of the settings
void initializeSmallWebProject(Config config) {
  writeOut("Initialisiere ein kleines Webprojekt...\n");
  if (auto failure = makeDirectories("backend/src/static")) {
    reportAndStop("Fehler beim Erstellen des statischen Verzeichnisses: " + *failure + "\n");
  }
  // npm init writes into its working directory whatever --prefix says.
  execCommand("npm", {"init", "-y"}, "backend");
  if (isExpress(config)) {
    execCommand("npm", {"install", "--prefix", "backend", "express", "dotenv", "@types/express", "@types/dotenv"});
  } else {
    execCommand("npm", {"install", "--prefix", "backend", "fastify", "dotenv", "@types/dotenv"});
    execCommand("npm", {"install", "--prefix", "backend", "@fastify/static", "@types/fastify-static"});
  }
  execCommand("npm", {"install", "--prefix", "backend", "--save-dev", "nodemon", "typescript@5", "ts-node", "jest@30",
                      "ts-jest@29", "@types/jest@30"});
  renderFile("backend/tsconfig.json", textbausteine::BackendTsConfigTemplate, config);
  renderFile("backend/src/index.ts",
             isExpress(config) ? textbausteine::SmallWebProjectExpressIndexTemplate
                               : textbausteine::SmallWebProjectFastifyIndexTemplate,
             config);
  renderFile("Dockerfile", textbausteine::SmallWebProjectDockerfileTemplate, config);
  renderFile("docker-compose.yml", textbausteine::DockerComposeTemplate, config);
  reportIfFailed("Fehler beim Schreiben der Jest-Konfiguration: ",
                 writeFileIfNotExists("backend/jest.config.js", textbausteine::BackendJestConfigTemplate));
  copy_default_files(config.FrontendPort, config.BackendPort);
  writeOut("Kleines Webprojekt erfolgreich initialisiert.\n");
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): each generator gets its own copy of the settings
void initializeMediumProject(Config config) {
  const std::string frontendDir = "./frontend";
  writeOut("Initialisiere ein mittleres Projekt...\n");
  execCommand("npx", {"create-react-app", "frontend", "--template", "cra-template-pwa-typescript"});
  execCommand("rm", {"-rf", "./frontend/.git"});
  // create-react-app leaves the PWA template's own dependencies unresolved
  // next to today's React; install them with the React they were made for.
  execCommand("npm", {"install",
                      "--prefix",
                      "frontend",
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
                      "workbox-streams@^6.4.2"});
  if (auto failure = makeDirectories("backend/src")) {
    reportAndStop("Fehler beim Erstellen des Backend-Verzeichnisses: " + *failure + "\n");
  }
  // npm init writes into its working directory whatever --prefix says.
  execCommand("npm", {"init", "-y"}, "backend");
  if (isExpress(config)) {
    execCommand("npm", {"install", "--prefix", "backend", "express", "dotenv", "@types/express", "@types/dotenv"});
  } else {
    execCommand("npm", {"install", "--prefix", "backend", "fastify", "dotenv", "@types/dotenv"});
  }
  execCommand("npm", {"install", "--prefix", "backend", "--save-dev", "nodemon", "typescript@5", "ts-node", "jest@30",
                      "ts-jest@29", "@types/jest@30"});
  renderFile("backend/tsconfig.json", textbausteine::BackendTsConfigTemplate, config);
  renderFile("docker-compose.yml", textbausteine::MediumProjectDockerComposeTemplate, config);
  renderFile("backend/src/index.ts",
             isExpress(config) ? textbausteine::MediumProjectExpressIndexTemplate
                               : textbausteine::MediumProjectFastifyIndexTemplate,
             config);
  renderFile("Dockerfile", textbausteine::MediumProjectDockerfileTemplate, config);
  reportIfFailed("Fehler beim Schreiben der Jest-Konfiguration: ",
                 writeFileIfNotExists("backend/jest.config.js", textbausteine::BackendJestConfigTemplate));
  // What create-react-app leaves out after its own install failed, and the
  // port its development server reads; only where it made the app.
  if (pathExists("frontend/package.json")) {
    reportIfFailed("Fehler beim Schreiben der Frontend-Konfiguration: ",
                   writeFileIfNotExists("frontend/tsconfig.json", textbausteine::FrontendTsConfigTemplate));
    reportIfFailed("Fehler beim Schreiben der Frontend-Konfiguration: ",
                   writeFileIfNotExists("frontend/src/react-app-env.d.ts", textbausteine::FrontendReactAppEnvTemplate));
    reportIfFailed(
        "Fehler beim Schreiben der Frontend-Konfiguration: ",
        writeTemplateFileIfNotExists("frontend/.env", textbausteine::FrontendEnvTemplate, templateFields(config)));
  }
  modifyPackageJSONProxy(frontendDir, config.BackendPort);
  modifyPackageJSONStartScript(frontendDir);
  modifyPackageJSONPort(frontendDir, config.FrontendPort);
  copy_default_files(config.FrontendPort, config.BackendPort);
  writeOut("Mittleres Projekt erfolgreich initialisiert.\n");
}

void initializeReactNativeProject() {
  writeOut("Initialisiere ein neues React Native Projekt...\n");
  execCommand("npx", {"@react-native-community/cli", "init", "MyReactNativeApp", "--version", "0.87.1"});
}
