#include "golden_plans.h"

#include "harness.h"

namespace e2e {

namespace {

std::vector<PlannedKind> plannedKinds() {
  std::vector<PlannedKind> kinds;
  auto add = [&kinds](const std::string& name, const std::vector<std::string>& answers) {
    std::vector<std::string> args = answers;
    args.insert(args.end(), {"--yes", "-n"});
    kinds.push_back({name, args});
    args.emplace_back("--git");
    kinds.push_back({name + "-git", args});
  };
  for (const std::string server : {"express", "fastify"}) {
    add("a-" + server, {"--kind", "a", "--name", "shop-app", "--server", server});
    add("b-" + server, {"--kind", "b", "--name", "shop-app", "--server", server});
    add("b-vite-" + server, {"--kind", "b", "--name", "shop-app", "--server", server, "--frontend", "vite"});
  }
  add("c", {"--kind", "c"});
  return kinds;
}

bool partOfAVersion(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' || c == '+';
}

}  // namespace

const std::vector<PlannedKind> kPlannedKinds = plannedKinds();

const std::string kGoldenPlansDir = TEST_SOURCE_DIR "/e2e/golden_plans";

std::string goldenPlanPath(std::string_view name) { return concat(kGoldenPlansDir, "/", name); }

std::string planAsKept(std::string_view plan) {
  const std::string version = "projektstart " PROJEKTSTART_VERSION;
  const std::string mark = "projektstart @VERSION@";
  std::string kept(plan);
  for (std::size_t at = kept.find(version); at != std::string::npos; at = kept.find(version, at + 1)) {
    const std::size_t after = at + version.size();
    if (after < kept.size() && partOfAVersion(kept[after])) continue;
    kept.replace(at, version.size(), mark);
  }
  return kept;
}

}  // namespace e2e
