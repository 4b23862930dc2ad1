#include "output_tail.h"

#include <utility>

std::string_view cutAtCharacter(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t end = bytes;
  // Back over continuation bytes (10xxxxxx) to the start of their character;
  // a stray run of them longer than a character is cut where it is.
  for (std::size_t back = 0; back < 4 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++back) {
    --end;
  }
  if ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) end = bytes;
  return text.substr(0, end);
}

void OutputTail::add(std::string_view bytes, const LineSeen& seen) {
  while (!bytes.empty()) {
    const std::size_t feed = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, feed);
    if (!cutShort) {
      // One byte more than the bound is kept for a moment: a carriage return
      // before the line feed is dropped, anything else shows the line too long.
      const std::size_t room = kMaxToolLineBytes + 1 - partial.size();
      partial.append(piece.substr(0, room));
      if (piece.size() > room) cutShort = true;
    }
    if (feed == std::string_view::npos) break;
    complete(seen);
    bytes.remove_prefix(feed + 1);
  }
}

void OutputTail::end(const LineSeen& seen) {
  if (!partial.empty() || cutShort) complete(seen);
}

void OutputTail::complete(const LineSeen& seen) {
  if (!partial.empty() && partial.back() == '\r') partial.pop_back();
  std::string line(cutAtCharacter(partial, kMaxToolLineBytes));
  partial.clear();
  cutShort = false;
  if (seen) seen(line);
  if (kept.size() == kKeptToolLines) {
    kept.pop_front();
    ++leftOutCount;
  }
  kept.push_back(std::move(line));
}
