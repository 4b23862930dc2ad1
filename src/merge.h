#pragma once
/// Texts compared line by line: which lines two texts share, a three-way
/// merge with diff3-style conflict markers, and a unified diff.
///
/// A line is its bytes up to and including its line end ("\n" or "\r\n");
/// the last line may have none. The merge compares lines without telling
/// "\r\n" from "\n", and without a missing final line end counting as a
/// change of the last line, so that a file the user's tools turned to CRLF,
/// or that got a final line end, still merges line by line:
///  - the result keeps the line ends of `ours` (the file on disk): a line
///    taken from another side gets "\r\n" when most of ours' lines end so;
///  - the result ends without a line end when ours and base agree on that
///    and theirs has none, or when ours has none and base has one; a result
///    that ends inside a conflict keeps the line end after its marker;
///  - a byte-order mark at the start is handled the same way, as a property
///    of the text rather than of its first line.
/// Regions that only one side changed take that side; regions that both
/// changed alike take the change once; regions that both changed otherwise
/// become one conflict each:
///   <<<<<<< ours' label
///   ours' lines
///   ||||||| base's label
///   base's lines
///   =======
///   theirs' lines
///   >>>>>>> theirs' label
/// A line without a line end inside a conflict gets one, so that every
/// marker starts a line. The merge never looks for markers in its inputs:
/// the caller decides what to do with a file that still holds some
/// (hasConflictMarkers).
///
/// The comparison is Myers' shortest edit script after the common start and
/// end are set aside. Where the two middles differ in more than
/// kMaxEditDistance lines they are taken as wholly different, which keeps
/// time and memory bounded for texts that have little in common.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// Beyond this many differing lines, two texts count as having no line in
/// common between their common start and end.
inline constexpr std::size_t kMaxEditDistance = 1000;

/// The lines of `text`, each with its line end; the last one may have none.
/// The empty text has no lines.
std::vector<std::string_view> splitLines(std::string_view text);

/// A longest common subsequence of the lines `a` and `b`, compared byte for
/// byte, as ascending pairs of indices (into a, into b).
std::vector<std::pair<std::size_t, std::size_t>> commonLines(const std::vector<std::string_view>& a,
                                                             const std::vector<std::string_view>& b);

struct MergeLabels {
  std::string_view ours;
  std::string_view base;
  std::string_view theirs;
};

struct MergeResult {
  std::string text;
  std::size_t conflicts = 0;  // conflict regions marked in `text`
};

/// Merges the changes from `base` to `ours` and from `base` to `theirs`.
MergeResult mergeThreeWay(std::string_view base, std::string_view ours, std::string_view theirs,
                          const MergeLabels& labels);

/// True when `text` holds a conflict as the merge marks one: a line that
/// starts with "<<<<<<<", then one that is "=======", then one that starts
/// with ">>>>>>>", each followed by a space or the line end.
bool hasConflictMarkers(std::string_view text);

/// The labels after the ">>>>>>> " lines of `text`, in order.
std::vector<std::string> theirsMarkerLabels(std::string_view text);

/// The changes from `before` to `after` as a unified diff with `context`
/// lines around each change, headed "--- <fromName>" and "+++ <toName>";
/// a last line without a line end is followed by "\ No newline at end of
/// file". Empty when the texts are equal.
std::string unifiedDiff(std::string_view before, std::string_view after, std::string_view fromName,
                        std::string_view toName, std::size_t context = 3);
