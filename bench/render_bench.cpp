// The placeholder engine on the largest of the program's templates, with the
// settings of a medium project at the default ports.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "config.h"
#include "render.h"
#include "textbausteine/backend.h"
#include "textbausteine/container.h"
#include "vscode/editor_files.h"

namespace {

struct NamedTemplate {
  std::string_view name;
  std::string_view text;
};

// Every text that goes through the engine. The editor texts take the two
// port fields, which Config has under the same names.
constexpr NamedTemplate kTemplates[] = {
    {"BackendTsConfigTemplate", textbausteine::BackendTsConfigTemplate},
    {"SmallWebProjectExpressIndexTemplate", textbausteine::SmallWebProjectExpressIndexTemplate},
    {"SmallWebProjectFastifyIndexTemplate", textbausteine::SmallWebProjectFastifyIndexTemplate},
    {"MediumProjectExpressIndexTemplate", textbausteine::MediumProjectExpressIndexTemplate},
    {"MediumProjectFastifyIndexTemplate", textbausteine::MediumProjectFastifyIndexTemplate},
    {"SmallWebProjectDockerfileTemplate", textbausteine::SmallWebProjectDockerfileTemplate},
    {"MediumProjectDockerfileTemplate", textbausteine::MediumProjectDockerfileTemplate},
    {"DockerComposeTemplate", textbausteine::DockerComposeTemplate},
    {"MediumProjectDockerComposeTemplate", textbausteine::MediumProjectDockerComposeTemplate},
    {"TasksJsonSmall", vscode::TasksJsonSmall},
    {"TasksJsonMedium", vscode::TasksJsonMedium},
    {"LaunchJsonSmall", vscode::LaunchJsonSmall},
    {"LaunchJsonMedium", vscode::LaunchJsonMedium},
};

const NamedTemplate& largestTemplate() {
  return *std::max_element(
      std::begin(kTemplates), std::end(kTemplates),
      [](const NamedTemplate& a, const NamedTemplate& b) { return a.text.size() < b.text.size(); });
}

void BM_RenderLargestTemplate(benchmark::State& state) {
  const NamedTemplate& largest = largestTemplate();
  Config config;
  config.DirName = "shop-app";
  config.ServerChoice = "express";
  config.BackendPort = 8800;
  config.NginxPort = 80;
  config.FrontendPort = 3000;
  const auto fields = templateFields(config);
  std::string out;
  for (auto _ : state) {
    if (auto failure = renderTemplate(largest.name, largest.text, fields, out)) {
      state.SkipWithError(failure->c_str());
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(largest.text.size()));
  state.SetLabel(std::string(largest.name) + ", " + std::to_string(largest.text.size()) + " bytes");
}
BENCHMARK(BM_RenderLargestTemplate);

}  // namespace
