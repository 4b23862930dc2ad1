// projektstart: asks what kind of Node.js/TypeScript project to lay down in
// the current directory, then runs the generator of that kind.

#include <csignal>

#include "config.h"
#include "console.h"
#include "dialogue.h"
#include "generators.h"
#include "ports.h"

int main() {
  // A closed standard output must not end the program mid-way: failures to
  // write are ignored. Children get the default back (see execCommand).
  std::signal(SIGPIPE, SIG_IGN);

  constexpr std::int64_t defaultBackendPort = 8800;
  constexpr std::int64_t defaultNginxPort = 80;
  constexpr std::int64_t defaultFrontendPort = 3000;

  LineReader reader;
  std::string option = askMenuOption(reader);
  std::string projectName = askProjectName(reader);
  std::string serverChoice;
  if (option != "c") serverChoice = askServerChoice(reader);

  std::int64_t backendPort = 0;
  std::int64_t nginxPort = 0;
  std::int64_t frontendPort = 0;
  if (option == "a" || option == "b") backendPort = getPort(reader, defaultBackendPort, "Backend");
  if (option == "b") {
    nginxPort = getPort(reader, defaultNginxPort, "nginx");
    frontendPort = getPort(reader, defaultFrontendPort, "Frontend");
  }

  Config config;
  config.DirName = sanitizeDirName(projectName);
  config.ServerChoice = serverChoice;
  config.BackendPort = backendPort;
  config.NginxPort = nginxPort;
  config.FrontendPort = frontendPort;

  if (option == "a") {
    initializeSmallWebProject(config);
  } else if (option == "b") {
    initializeMediumProject(config);
  } else {
    initializeReactNativeProject();
  }
  return 0;
}
