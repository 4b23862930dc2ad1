// The update's line merge and diff over any three texts (the input split at
// its first two NUL bytes into base, ours and theirs; missing parts are
// empty).
//
// A merge where one side left the base as it was gives the other side byte
// for byte; a merge of two equal sides gives that side; a merge that counts
// conflicts holds complete conflict markers (where the inputs hold no lines
// that look like markers); the diff between two texts is
// empty exactly when they are equal.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "merge.h"

namespace {

constexpr MergeLabels kLabels{.ours = "deine Fassung", .base = "zuletzt geschrieben", .theirs = "neu"};

std::string_view takePart(std::string_view& input) {
  const std::size_t end = input.find('\0');
  const std::string_view part = input.substr(0, end);
  input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  return part;
}

bool hasMarkerLine(std::string_view text) {
  for (std::string_view line : splitLines(text)) {
    if (line.starts_with("<<<<<<<") || line.starts_with("=======") || line.starts_with(">>>>>>>")) return true;
    // After a byte-order mark, too.
    if (line.starts_with("\xEF\xBB\xBF<<<<<<<")) return true;
  }
  return false;
}

std::string shown(std::string_view base, std::string_view ours, std::string_view theirs) {
  return "base:\n" + std::string(base) + "\nours:\n" + std::string(ours) + "\ntheirs:\n" + std::string(theirs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view base = takePart(input);
  const std::string_view ours = takePart(input);
  const std::string_view theirs = input;

  const MergeResult merged = mergeThreeWay(base, ours, theirs, kLabels);
  // Lines of the inputs that look like markers are the inputs' own; the
  // merge does not look for them, and among them the markers it adds need
  // not read as one conflict.
  if (merged.conflicts > 0 && !hasMarkerLine(base) && !hasMarkerLine(ours) && !hasMarkerLine(theirs)) {
    fuzz::check(hasConflictMarkers(merged.text), "conflicts counted but not marked", shown(base, ours, theirs));
  }
  fuzz::check(mergeThreeWay(base, base, theirs, kLabels).text == theirs, "ours unchanged did not give theirs",
              shown(base, ours, theirs));
  fuzz::check(mergeThreeWay(base, ours, base, kLabels).text == ours, "theirs unchanged did not give ours",
              shown(base, ours, theirs));
  const MergeResult alike = mergeThreeWay(base, ours, ours, kLabels);
  fuzz::check(alike.conflicts == 0 && alike.text == ours, "two equal sides did not give that side",
              shown(base, ours, ours));

  const std::string diff = unifiedDiff(ours, theirs, "a/file", "b/file");
  fuzz::check(diff.empty() == (ours == theirs), "the diff is empty for different texts, or not for equal ones",
              shown(base, ours, theirs));
  return 0;
}
