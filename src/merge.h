#pragma once
/// A three-way merge of texts line by line (diff.h), with diff3-style
/// conflict markers.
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

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "diff.h"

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
