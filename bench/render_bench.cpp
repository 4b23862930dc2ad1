// The placeholder engine on the largest of the program's templates, with the
// record the program renders it with, for the sample project.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <string>

#include "config.h"
#include "sample.h"
#include "template_engine.h"
#include "template_list.h"

namespace {

// The largest of the texts that go through the engine.
const Template& largestTemplate() {
  const Template* largest = nullptr;
  for (const Template& entry : kTemplates) {
    if (entry.Fields != RenderedWith::kNothing && (largest == nullptr || entry.Text.size() > largest->Text.size())) {
      largest = &entry;
    }
  }
  return *largest;
}

void BM_RenderLargestTemplate(benchmark::State& state) {
  const Template& largest = largestTemplate();
  const Config config = support::sampleConfig();
  const WorkspacePorts ports = support::samplePorts(config);
  const auto configFields = templateFields(config);
  const auto portFields = templateFields(ports);
  const std::span<const TemplateField> fields =
      largest.Fields == RenderedWith::kConfig ? std::span<const TemplateField>(configFields) : portFields;
  std::string out;
  for (auto _ : state) {
    if (auto failure = renderTemplate(largest.Name, largest.Text, fields, out)) {
      state.SkipWithError(failure->c_str());
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(largest.Text.size()));
  state.SetLabel(std::string(largest.Name) + ", " + std::to_string(largest.Text.size()) + " bytes");
}
BENCHMARK(BM_RenderLargestTemplate);

}  // namespace
