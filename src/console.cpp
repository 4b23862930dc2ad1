#include "console.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "file_io.h"

namespace {

// Reads more input into the buffer; false at end of input or on failure.
bool fill(LineReader& reader) {
  if (reader.ended) return false;
  if (reader.start > 0) {  // keep only what is not delivered yet
    reader.buffer.erase(0, reader.start);
    reader.start = 0;
  }
  std::array<char, 16384> chunk{};
  for (;;) {
    ssize_t n = ::read(reader.fd, chunk.data(), chunk.size());
    if (n > 0) {
      reader.buffer.append(chunk.data(), static_cast<std::size_t>(n));
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    reader.ended = true;
    return false;
  }
}

// Drops the buffered bytes of an over-long line, and the rest of it as it
// arrives, up to and including its line feed.
void skipRestOfLine(LineReader& reader) {
  for (;;) {
    auto newline = reader.buffer.find('\n', reader.start);
    if (newline != std::string::npos) {
      reader.start = newline + 1;
      return;
    }
    reader.buffer.clear();
    reader.start = 0;
    if (!fill(reader)) return;
  }
}

}  // namespace

std::string readLine(LineReader& reader) {
  std::size_t scanned = 0;  // bytes after `start` known to hold no line feed
  for (;;) {
    auto newline = reader.buffer.find('\n', reader.start + scanned);
    std::size_t available = (newline == std::string::npos ? reader.buffer.size() : newline) - reader.start;
    if (available > kMaxLineBytes) {
      skipRestOfLine(reader);
      return {};
    }
    if (newline != std::string::npos) {
      std::string line = reader.buffer.substr(reader.start, newline - reader.start);
      reader.start = newline + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    scanned = reader.buffer.size() - reader.start;
    if (!fill(reader)) {
      // End of input: what is left is the last line, if anything.
      std::string line = reader.buffer.substr(reader.start);
      reader.start = reader.buffer.size();
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
  }
}

bool rejectAnswer(const LineReader& reader, std::string_view message) {
  writeOut(message);
  return reader.ended;
}

// Failures to write to the console are ignored.
namespace {
const OutputDiversion* diverted = nullptr;
}  // namespace

void divertOutput(const OutputDiversion* diversion) { diverted = diversion; }

void writeOut(std::string_view text) {
  if (diverted != nullptr && diverted->out) {
    diverted->out(text);
    return;
  }
  (void)writeAllBytes(1, text, "standard output");
}

void writeError(std::string_view text) {
  if (diverted != nullptr && diverted->beforeError) diverted->beforeError();
  (void)writeAllBytes(2, text, "standard error");
}

namespace {

// Calls `each` with every character of `text` in turn and the bytes it is
// made of; the character is negative for bytes that are no UTF-8.
template <typename Each>
void forEachCharacter(std::string_view text, Each each) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    const int32_t begin = i;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    each(c, text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(i - begin)));
  }
}

void appendEscaped(std::string& out, unsigned char byte) {
  constexpr std::string_view kHex = "0123456789abcdef";
  if (byte == '\n') {
    out += "\\n";
  } else if (byte == '\t') {
    out += "\\t";
  } else {
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xf];
  }
}

}  // namespace

std::string escapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  forEachCharacter(text, [&](UChar32 c, std::string_view sequence) {
    if (c >= 0x20 && (c < 0x7f || c > 0x9f)) {
      out += sequence;
      return;
    }
    // A control character, or bytes that are no UTF-8: of those, a terminal
    // that reads single bytes would obey 0x80 to 0x9f.
    for (char byte : sequence) {
      const auto value = static_cast<unsigned char>(byte);
      if (c >= 0 || value < 0x20 || (value >= 0x7f && value <= 0x9f)) {
        appendEscaped(out, value);
      } else {
        out += byte;
      }
    }
  });
  return out;
}

std::string lowerCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  forEachCharacter(text, [&](UChar32 c, std::string_view sequence) {
    if (c < 0) {
      out.append(sequence);
      return;
    }
    UChar32 lower = u_tolower(c);
    std::array<uint8_t, U8_MAX_LENGTH> encoded{};
    int32_t n = 0;
    U8_APPEND_UNSAFE(encoded.data(), n, lower);  // room for any code point
    out.append(reinterpret_cast<const char*>(encoded.data()), static_cast<std::size_t>(n));
  });
  return out;
}

std::string_view trimSpace(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t begin = 0;
  while (begin < length) {
    int32_t next = begin;
    UChar32 c = 0;
    U8_NEXT(bytes, next, length, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    begin = next;
  }
  int32_t end = length;
  while (end > begin) {
    int32_t previous = end;
    UChar32 c = 0;
    U8_PREV(bytes, begin, previous, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = previous;
  }
  return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::string lowerTrim(std::string_view text) { return lowerCase(trimSpace(text)); }
