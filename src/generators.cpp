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
  execCommand("npm", {"install", "--prefix", "backend", "--save-dev", "nodemon", "typescript@5", "ts-node", "jest"});
  renderFile("backend/tsconfig.json", textbausteine::BackendTsConfigTemplate, config);
  renderFile("backend/src/index.ts",
             isExpress(config) ? textbausteine::SmallWebProjectExpressIndexTemplate
                               : textbausteine::SmallWebProjectFastifyIndexTemplate,
             config);
  renderFile("Dockerfile", textbausteine::SmallWebProjectDockerfileTemplate, config);
  renderFile("docker-compose.yml", textbausteine::DockerComposeTemplate, config);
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
  execCommand("npm", {"install", "--prefix", "frontend", "react@18", "react-dom@18",
                      "@testing-library/jest-dom@^5.16.1", "@testing-library/react@^13.0.0",
                      "@testing-library/user-event@^13.5.0", "@types/node@^17.0.10", "@types/react@^18.0.0",
                      "@types/react-dom@^18.0.0", "@types/jest@^27.4.0", "typescript@^4.4.2",
                      "web-vitals@^2.1.4", "workbox-background-sync@^6.4.2", "workbox-broadcast-update@^6.4.2",
                      "workbox-cacheable-response@^6.4.2", "workbox-core@^6.4.2", "workbox-expiration@^6.4.2",
                      "workbox-google-analytics@^6.4.2", "workbox-navigation-preload@^6.4.2",
                      "workbox-precaching@^6.4.2", "workbox-range-requests@^6.4.2", "workbox-routing@^6.4.2",
                      "workbox-strategies@^6.4.2", "workbox-streams@^6.4.2"});
  if (auto failure = writeFileIfNotExists("frontend/tsconfig.json", textbausteine::FrontendTsConfigTemplate)) {
    writeOut("Fehler beim Schreiben der Frontend-Konfiguration: " + *failure + "\n");
  }
  if (auto failure = writeFileIfNotExists("frontend/src/react-app-env.d.ts", textbausteine::FrontendReactAppEnvTemplate)) {
    writeOut("Fehler beim Schreiben der Frontend-Konfiguration: " + *failure + "\n");
  }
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
  execCommand("npm", {"install", "--prefix", "backend", "--save-dev", "nodemon", "typescript@5", "ts-node", "jest"});
  renderFile("backend/tsconfig.json", textbausteine::BackendTsConfigTemplate, config);
  renderFile("docker-compose.yml", textbausteine::MediumProjectDockerComposeTemplate, config);
  renderFile("backend/src/index.ts",
             isExpress(config) ? textbausteine::MediumProjectExpressIndexTemplate
                               : textbausteine::MediumProjectFastifyIndexTemplate,
             config);
  renderFile("Dockerfile", textbausteine::MediumProjectDockerfileTemplate, config);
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
