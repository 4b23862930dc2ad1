#pragma once
/// What a captured tool printed, as lines, of which the last ones are kept.
///
/// The bytes come in pieces as the pipe gives them; a line ends at a line
/// feed (one carriage return before it is dropped), and a last line without
/// one ends with the output. A line longer than kMaxToolLineBytes is cut
/// there, at a UTF-8 character's start, and the rest up to its line feed is
/// left out. Of all lines the last kKeptToolLines are kept, with the count of
/// those before them that were not; so a tool that prints without end takes
/// bounded memory. Each line is handed to the caller as it completes, for a
/// live display or to be shown as it comes.

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

inline constexpr std::size_t kKeptToolLines = 200;
inline constexpr std::size_t kMaxToolLineBytes = 4096;

class OutputTail {
 public:
  using LineSeen = std::function<void(std::string_view line)>;

  /// Takes the next bytes of the output; `seen` gets each line they complete.
  void add(std::string_view bytes, const LineSeen& seen);
  /// The output has ended: a line begun without a line feed is complete.
  void end(const LineSeen& seen);

  /// The kept lines, oldest first.
  [[nodiscard]] const std::deque<std::string>& lines() const { return kept; }
  /// How many lines before the kept ones were left out.
  [[nodiscard]] std::size_t leftOut() const { return leftOutCount; }

 private:
  void complete(const LineSeen& seen);

  std::deque<std::string> kept;
  std::size_t leftOutCount = 0;
  std::string partial;
  bool cutShort = false;  // the partial line reached its bound; the rest is skipped
};

/// The longest start of `text` of at most `bytes` bytes that ends at a
/// character boundary of UTF-8 (a continuation byte is never the first one
/// left out).
std::string_view cutAtCharacter(std::string_view text, std::size_t bytes);
