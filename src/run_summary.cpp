#include "run_summary.h"

#include <algorithm>
#include <string_view>

#include "package_manager.h"

namespace {

// A script of the package in `folder` as the project's package manager runs
// it: npm's words as they always were.
std::string scriptIn(const Config& config, std::string_view folder, std::string_view script) {
  const PackageManager manager = packageManagerNamed(config.Manager).value_or(PackageManager::Npm);
  std::string line = "(cd ";
  line += folder;
  line += " && ";
  if (manager == PackageManager::Npm && script == "start") {
    line += "npm start";
  } else {
    line += commandLine(runScriptCommand(manager, script));
  }
  line += ')';
  return line;
}

// Metro's own default port; the app's tools choose it, not the dialogue.
constexpr std::int64_t kMetroPort = 8081;

std::string localUrl(std::int64_t port, std::string_view path = "") {
  return "http://localhost:" + std::to_string(port) + std::string(path);
}

// The backend answers here once it listens: the small one serves its static
// folder at the root, the medium one its API.
std::vector<NextStep> webProject(const Config& config, bool medium) {
  const std::string name = config.DirName;
  // The image's own port: nginx in the medium project, the backend in the
  // small one. It is published on the loopback address only. A container's
  // process 1 ends on no signal, since the backend handles none: with
  // --init, Control-C (SIGINT) ends a container of either image.
  const std::int64_t served = medium ? config.NginxPort : config.BackendPort;
  const std::string published = "127.0.0.1:" + std::to_string(served) + ":" + std::to_string(served);
  const std::string backend = "backend/src/index.ts";
  const std::string frontend = "frontend/package.json";
  // The image holds the backend and, in the medium project, the frontend.
  std::vector<std::string> image{backend};
  if (medium) image.push_back(frontend);
  auto imageAnd = [&image](const std::string& file) {
    std::vector<std::string> needs = image;
    needs.push_back(file);
    return needs;
  };
  // The backend's "dev" script runs nodemon, which restarts it on every
  // change; both frontends start their development server with "dev".
  std::vector<NextStep> steps = {
      {scriptIn(config, "backend", "dev"),
       "Backend in der Entwicklung: " + localUrl(config.BackendPort, medium ? "/api/hello" : ""),
       {backend, "backend/package.json"}},
  };
  if (medium) {
    steps.push_back({scriptIn(config, "frontend", "dev"),
                     "Frontend-Entwicklungsserver: " + localUrl(config.FrontendPort),
                     {frontend}});
  }
  steps.push_back({"docker build -t " + name + " .", "Image bauen", imageAnd("Dockerfile")});
  steps.push_back({"docker run --init --rm -p " + published + " " + name, "Image starten: " + localUrl(served),
                   imageAnd("Dockerfile")});
  steps.push_back({"docker network create Backend", "einmal: das Netz, an dem Traefik die Container findet",
                   imageAnd("docker-compose.yml")});
  steps.push_back({"docker compose up -d", "mit Compose hinter Traefik starten", imageAnd("docker-compose.yml")});
  steps.push_back({"code .", "im Editor öffnen", {}});
  return steps;
}

}  // namespace

std::vector<NextStep> nextSteps(ProjectKind kind, const Config& config) {
  switch (kind) {
    case ProjectKind::SmallWeb:
      return webProject(config, /*medium=*/false);
    case ProjectKind::Medium:
      return webProject(config, /*medium=*/true);
    case ProjectKind::ReactNative:
      break;
  }
  const std::string app(kReactNativeApp);
  return {
      {scriptIn(config, app, "start"), "Metro, der Bundler der App: " + localUrl(kMetroPort), {app + "/package.json"}},
      {"code " + app, "im Editor öffnen", {app}},
  };
}

std::string nextStepsText(ProjectKind kind, const Config& config, const IsThere& isThere, std::string_view folder) {
  std::vector<NextStep> steps = nextSteps(kind, config);
  if (isThere) {
    std::erase_if(steps,
                  [&](const NextStep& step) { return !std::all_of(step.Needs.begin(), step.Needs.end(), isThere); });
  }
  if (steps.empty()) return {};
  if (!folder.empty()) {
    // A folder whose name begins with a hyphen is no option of cd's.
    std::string into = "cd ";
    if (folder.starts_with('-')) into += "./";
    into += folder;
    steps.insert(steps.begin(), {into, "in den Projektordner", {}});
  }
  std::size_t width = 0;
  for (const NextStep& step : steps) width = std::max(width, step.Command.size());
  std::string text = "\nNächste Schritte im Projektordner:\n";
  for (const NextStep& step : steps) {
    text += "  ";
    text += step.Command;
    text.append(width - step.Command.size() + 2, ' ');
    text += "# ";
    text += step.Purpose;
    text += '\n';
  }
  return text;
}

std::string failedStepsText(std::span<const FailedStep> failures) {
  if (failures.empty()) return {};
  std::string text = "\nFehlgeschlagene Schritte:\n";
  for (const FailedStep& failed : failures) {
    text += "  „";
    text += failed.Step;
    text += "“: ";
    text += failed.Reason;
    text += '\n';
  }
  return text;
}
