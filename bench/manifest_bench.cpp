// The package.json edit on a manifest of about 1 MB: the whole edit as the
// program does it (read, decode, set "port", encode, replace the file), and
// the decode and encode alone, in memory, to tell the disk from the codec.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "json_read.h"
#include "json_written_form.h"
#include "manifest.h"
#include "support.h"

namespace {

constexpr std::size_t kManifestBytes = 1u << 20;

// A manifest shaped like a frontend's, blown up to `size` bytes with many
// dependencies, nested settings, numbers and strings that need escapes.
std::string bigManifest(std::size_t size) {
  std::string text =
      "{\n"
      "  \"name\": \"frontend\",\n"
      "  \"version\": \"0.1.0\",\n"
      "  \"private\": true,\n"
      "  \"scripts\": {\n"
      "    \"start\": \"react-scripts start\",\n"
      "    \"build\": \"react-scripts build\",\n"
      "    \"test\": \"react-scripts test\"\n"
      "  },\n"
      "  \"dependencies\": {\n";
  for (std::size_t i = 0; text.size() < size - 4096; ++i) {
    const std::string n = std::to_string(i);
    text += support::concat(R"(    "@scope-)", n, "/package-", n, R"(": "^)", std::to_string(i % 17), ".",
                            std::to_string(i % 7), ".0\",\n");
    if (i % 8 == 0) {
      text += support::concat(R"(    "settings-)", n, R"(": {"weight": )", std::to_string(i), R"(.25, "ratio": 1e-)",
                              std::to_string(i % 9 + 1), R"(, "tags": ["<a&b>", "Grüße \u2028 \"q\"", null, false]},)",
                              "\n");
    }
  }
  text += "    \"zz-last\": \"1.0.0\"\n  },\n  \"browserslist\": [\">0.2%\", \"not dead\"]\n}\n";
  return text;
}

void BM_ModifyPackageJSONPort(benchmark::State& state) {
  const support::ScratchDir scratch("bench");
  const std::string& dir = scratch.path;
  const std::string path = dir + "/package.json";
  {
    std::ofstream out(path, std::ios::binary);
    out << bigManifest(kManifestBytes);
  }
  // The first edit turns the file into the written form; every later edit
  // reads and writes that same form, as a second run of the program would.
  modifyPackageJSONPort(path, 3000);
  const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
  std::int64_t port = 3000;
  for (auto _ : state) {
    modifyPackageJSONPort(path, ++port);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ModifyPackageJSONPort)->Unit(benchmark::kMillisecond);

void BM_DecodeJsonObject(benchmark::State& state) {
  const std::string text = bigManifest(kManifestBytes);
  for (auto _ : state) {
    nlohmann::json document;
    if (auto failure = decodeJsonObject(text, document)) {
      state.SkipWithError(failure->c_str());
      break;
    }
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_DecodeJsonObject)->Unit(benchmark::kMillisecond);

void BM_EncodeWrittenForm(benchmark::State& state) {
  nlohmann::json document;
  if (auto failure = decodeJsonObject(bigManifest(kManifestBytes), document)) {
    state.SkipWithError(failure->c_str());
    return;
  }
  std::string text;
  for (auto _ : state) {
    if (auto failure = encodeWrittenForm(document, text)) {
      state.SkipWithError(failure->c_str());
      break;
    }
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_EncodeWrittenForm)->Unit(benchmark::kMillisecond);

}  // namespace
