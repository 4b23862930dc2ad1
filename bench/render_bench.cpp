// The placeholder engine on the largest of the program's templates, with the
// record the program renders it with, for the sample project.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <string>

#include "config.h"
#include "render.h"
#include "sample.h"

namespace {

using support::NamedTemplate;
using support::RenderedWith;

// The largest of the texts that go through the engine.
const NamedTemplate& largestTemplate() {
  const NamedTemplate* largest = nullptr;
  for (const NamedTemplate& entry : support::kAllTemplates) {
    if (entry.with != RenderedWith::kNothing && (largest == nullptr || entry.text.size() > largest->text.size())) {
      largest = &entry;
    }
  }
  return *largest;
}

void BM_RenderLargestTemplate(benchmark::State& state) {
  const NamedTemplate& largest = largestTemplate();
  const Config config = support::sampleConfig();
  const WorkspacePorts ports = support::samplePorts(config);
  const auto configFields = templateFields(config);
  const auto portFields = templateFields(ports);
  const std::span<const TemplateField> fields =
      largest.with == RenderedWith::kConfig ? std::span<const TemplateField>(configFields) : portFields;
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
