#pragma once
/// Texts compared line by line: which lines two texts share, and the
/// unified diff of one to the other.
///
/// A line is its bytes up to and including its line end ("\n" or "\r\n");
/// the last line may have none. The comparison is Myers' shortest edit
/// script after the common start and end are set aside. Where the two
/// middles differ in more than kMaxEditDistance lines they are taken as
/// wholly different, which keeps time and memory bounded for texts that have
/// little in common.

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

/// The changes from `before` to `after` as a unified diff with `context`
/// lines around each change, headed "--- <fromName>" and "+++ <toName>";
/// a last line without a line end is followed by "\ No newline at end of
/// file". Empty when the texts are equal.
std::string unifiedDiff(std::string_view before, std::string_view after, std::string_view fromName,
                        std::string_view toName, std::size_t context = 3);
