// The update's line merge and diff, which grow with the files they compare:
// a file of N lines that the user and the new version each changed in
// places of their own (one line in 50, apart), and two files with nothing in
// common, where the edit distance bound keeps the cost in check.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "merge.h"

namespace {

std::string numberedLines(std::int64_t count, std::string_view prefix, std::int64_t every = 0, std::int64_t offset = 0,
                          std::string_view changed = "") {
  std::string text;
  for (std::int64_t i = 0; i < count; ++i) {
    const bool change = every > 0 && i % every == offset;
    text += std::string(change ? changed : prefix) + " line " + std::to_string(i) + " of the file\n";
  }
  return text;
}

void BM_MergeThreeWay(benchmark::State& state) {
  const std::int64_t lines = state.range(0);
  const std::string base = numberedLines(lines, "\t");
  const std::string ours = numberedLines(lines, "\t", 50, 0, "\t// mine:");
  const std::string theirs = numberedLines(lines, "\t", 50, 25, "\t// new:");
  for (auto _ : state) {
    MergeResult merged = mergeThreeWay(base, ours, theirs, {.ours = "ours", .base = "base", .theirs = "theirs"});
    if (merged.conflicts != 0) {
      state.SkipWithError("changes in places of their own conflicted");
      break;
    }
    benchmark::DoNotOptimize(merged.text.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(base.size()));
}
// Up to 4096 lines, 82 changed on each side. Beyond some 500 changed lines
// a side, the edit distance bound takes the texts as unrelated and the merge
// marks the whole as one conflict; the case of unrelated texts is below.
BENCHMARK(BM_MergeThreeWay)->RangeMultiplier(8)->Range(64, 4096);

void BM_UnifiedDiff(benchmark::State& state) {
  const std::int64_t lines = state.range(0);
  const std::string before = numberedLines(lines, "\t");
  const std::string after = numberedLines(lines, "\t", 50, 25, "\t// new:");
  for (auto _ : state) {
    std::string diff = unifiedDiff(before, after, "a/file", "b/file");
    benchmark::DoNotOptimize(diff.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(before.size()));
}
BENCHMARK(BM_UnifiedDiff)->RangeMultiplier(8)->Range(64, 32768);

void BM_MergeOfUnrelatedTexts(benchmark::State& state) {
  const std::int64_t lines = state.range(0);
  const std::string base = numberedLines(lines, "base");
  const std::string ours = numberedLines(lines, "ours");
  const std::string theirs = numberedLines(lines, "theirs");
  for (auto _ : state) {
    MergeResult merged = mergeThreeWay(base, ours, theirs, {.ours = "ours", .base = "base", .theirs = "theirs"});
    benchmark::DoNotOptimize(merged.text.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(base.size()));
}
BENCHMARK(BM_MergeOfUnrelatedTexts)->RangeMultiplier(8)->Range(64, 32768);

}  // namespace
