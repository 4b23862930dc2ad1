#include "json_read.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using nlohmann::json;

// nlohmann/json parses the grammar. Where it departs from the rules that
// json_read.h promises, a pre-pass over the bytes mends the input first:
//  - it skips a byte-order mark, so the pre-pass refuses one;
//  - it refuses ill-formed UTF-8 and lone surrogate escapes inside strings,
//    so the pre-pass replaces them with U+FFFD;
//  - it reads integers as 64-bit integers ("-0" as 0), so the pre-pass
//    gives every integer literal a ".0" and all numbers go through the
//    double parser;
//  - it takes a NUL byte outside strings for the end of the input, so the
//    pre-pass refuses one;
//  - it has no depth limit, so the pre-pass counts brackets.
// The pre-pass changes lengths, so it keeps a list of what it replaced, to
// report errors in offsets of the input.

// Bytes [preparedStart, preparedEnd) of the prepared text stand for bytes
// [inputStart, inputEnd) of the input.
struct Replacement {
  std::size_t preparedStart;
  std::size_t preparedEnd;
  std::size_t inputStart;
  std::size_t inputEnd;
};

struct PreparedText {
  std::string text;
  std::vector<Replacement> replacements;  // in ascending order
};

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

bool isContinuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

// The code unit of a "\uXXXX" escape at `at`, or -1 when there is none.
long unicodeEscapeAt(std::string_view bytes, std::size_t at) {
  if (at + 6 > bytes.size() || bytes[at] != '\\' || bytes[at + 1] != 'u') return -1;
  long unit = 0;
  for (std::size_t k = at + 2; k < at + 6; ++k) {
    char c = bytes[k];
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool isHighSurrogate(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// -?(0|[1-9][0-9]*): what the parser would read as an integer. Malformed
// ones such as "01" stay as they are, for the parser to refuse.
bool isIntegerLiteral(std::string_view token) {
  if (!token.empty() && token.front() == '-') token.remove_prefix(1);
  if (token.empty() || (token.front() == '0' && token.size() > 1)) return false;
  return std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isNumberCharacter(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

std::string atOffset(std::string_view reason, std::size_t offset) {
  std::string text(reason);
  text += " at offset ";
  text += std::to_string(offset);
  return text;
}

// Copies a string's contents from `at` (just past its opening quote) up to
// and including its closing quote, mending what the parser would refuse.
// Whether it is well formed otherwise is left to the parser.
std::size_t prepareString(std::string_view input, std::size_t at, PreparedText& out) {
  while (at < input.size()) {
    char c = input[at];
    if (c == '"') {
      out.text += c;
      return at + 1;
    }
    if (c == '\\') {
      long unit = unicodeEscapeAt(input, at);
      if (isHighSurrogate(unit) && isLowSurrogate(unicodeEscapeAt(input, at + 6))) {
        out.text.append(input.substr(at, 12));
        at += 12;
      } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
        out.text += "\\ufffd";  // as long as the escape it replaces
        at += 6;
      } else {
        std::size_t length = unit >= 0 ? 6 : std::min<std::size_t>(2, input.size() - at);
        out.text.append(input.substr(at, length));
        at += length;
      }
      continue;
    }
    if (std::size_t length = utf8SequenceLength(input, at)) {
      out.text.append(input.substr(at, length));
      at += length;
      continue;
    }
    out.replacements.push_back({out.text.size(), out.text.size() + kReplacementCharacter.size(), at, at + 1});
    out.text += kReplacementCharacter;
    at += 1;
  }
  return at;
}

Failure prepare(std::string_view input, PreparedText& out) {
  if (input.substr(0, 3) == "\xEF\xBB\xBF") return atOffset("byte-order mark not allowed", 0);
  out.text.reserve(input.size() + input.size() / 8);
  std::size_t depth = 0;
  std::size_t at = 0;
  while (at < input.size()) {
    char c = input[at];
    if (c == '"') {
      out.text += c;
      at = prepareString(input, at + 1, out);
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      std::size_t end = at;
      while (end < input.size() && isNumberCharacter(input[end])) ++end;
      std::string_view token = input.substr(at, end - at);
      out.text.append(token);
      if (isIntegerLiteral(token)) {
        out.replacements.push_back({out.text.size(), out.text.size() + 2, end, end});
        out.text += ".0";
      }
      at = end;
    } else {
      if (c == '[' || c == '{') {
        if (++depth > kMaxJsonDepth) return atOffset("exceeded max depth", at);
      } else if ((c == ']' || c == '}') && depth > 0) {
        --depth;
      } else if (c == '\0') {
        return atOffset("invalid NUL byte", at);
      }
      out.text += c;
      ++at;
    }
  }
  return std::nullopt;
}

// The input offset of the byte at `offset` in the prepared text. A byte that
// the pre-pass put in stands for the input byte it replaced, and the ".0"
// after an integer for the integer's last digit.
std::size_t inputOffset(const PreparedText& prepared, std::size_t offset) {
  auto after = std::upper_bound(prepared.replacements.begin(), prepared.replacements.end(), offset,
                                [](std::size_t value, const Replacement& r) { return value < r.preparedStart; });
  if (after == prepared.replacements.begin()) return offset;
  const Replacement& last = *(after - 1);
  if (offset >= last.preparedEnd) return last.inputEnd + (offset - last.preparedEnd);
  return last.inputEnd > last.inputStart ? last.inputStart : last.inputStart - 1;
}

// The parser's message without its "[json.exception...] parse error at line
// L, column C: " head and without the "; last read: '...'" part, both of
// which describe the prepared text rather than the input.
std::string parserReason(std::string message, const std::string& lastToken) {
  if (message.rfind("[json.exception.", 0) == 0) {
    auto close = message.find("] ");
    if (close != std::string::npos) message.erase(0, close + 2);
  }
  if (message.rfind("parse error", 0) == 0) {
    auto colon = message.find(": ");
    if (colon != std::string::npos) message.erase(0, colon + 2);
  }
  std::string lastRead = "; last read: '" + lastToken + "'";
  auto found = message.find(lastRead);
  if (found != std::string::npos) message.erase(found, lastRead.size());
  return message;
}

// Builds the document from the parser's events. Containers being filled are
// kept on a stack of their own, so depth costs no recursion. A pointer to a
// container stays valid while it is open: its parent only grows after it is
// closed.
struct DocumentBuilder {
  json& root;
  std::vector<json*> open;
  std::string pendingKey;
  std::size_t errorOffset = 0;  // into the prepared text
  std::string error;

  json* place(json value) {
    if (open.empty()) {
      root = std::move(value);
      return &root;
    }
    json& parent = *open.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    // A key seen again replaces the earlier value: the last one wins.
    json& slot = parent[pendingKey];
    slot = std::move(value);
    return &slot;
  }

  bool null() {
    place(nullptr);
    return true;
  }
  bool boolean(bool value) {
    place(value);
    return true;
  }
  // Every integer literal reaches the parser with a ".0", so these two only
  // guard against that changing.
  bool number_integer(json::number_integer_t value) {
    place(static_cast<double>(value));
    return true;
  }
  bool number_unsigned(json::number_unsigned_t value) {
    place(static_cast<double>(value));
    return true;
  }
  bool number_float(json::number_float_t value, const json::string_t&) {
    place(value);
    return true;
  }
  bool string(json::string_t& value) {
    place(std::move(value));
    return true;
  }
  bool binary(json::binary_t&) { return fail(0, "binary value in JSON text"); }
  bool start_object(std::size_t) {
    open.push_back(place(json::object()));
    return true;
  }
  bool key(json::string_t& name) {
    pendingKey = std::move(name);
    return true;
  }
  bool end_object() {
    open.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    open.push_back(place(json::array()));
    return true;
  }
  bool end_array() {
    open.pop_back();
    return true;
  }

  bool parse_error(std::size_t position, const std::string& lastToken, const json::exception& failure) {
    // `position` counts the bytes read, the last one of the offending token
    // included. A number's text is its token, so an overflowing number can
    // be reported where it starts.
    if (failure.id == 406) return fail(position - lastToken.size(), "number beyond the range of a double");
    return fail(position > 0 ? position - 1 : 0, parserReason(failure.what(), lastToken));
  }

  bool fail(std::size_t offset, std::string text) {
    errorOffset = offset;
    error = std::move(text);
    return false;
  }
};

}  // namespace

std::size_t utf8SequenceLength(std::string_view bytes, std::size_t at) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[at + k]); };
  std::size_t left = bytes.size() - at;
  unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return left >= 2 && isContinuation(byte(1)) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (left < 3) return 0;
    unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
    unsigned char high = lead == 0xED ? 0x9F : 0xBF;
    bool ok = byte(1) >= low && byte(1) <= high && isContinuation(byte(2));
    return ok ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (left < 4) return 0;
    unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    bool ok = byte(1) >= low && byte(1) <= high && isContinuation(byte(2)) && isContinuation(byte(3));
    return ok ? 4 : 0;
  }
  return 0;
}

Failure decodeJsonObject(std::string_view bytes, nlohmann::json& document) {
  PreparedText prepared;
  if (auto failure = prepare(bytes, prepared)) return failure;

  json parsed;
  DocumentBuilder builder{parsed, {}, {}, 0, {}};
  if (!json::sax_parse(prepared.text, &builder, json::input_format_t::json, true, false)) {
    std::size_t offset = std::min(builder.errorOffset, prepared.text.size());
    return atOffset(builder.error, inputOffset(prepared, offset));
  }
  if (!parsed.is_object()) return std::string("top-level value must be an object, not ") + parsed.type_name();
  document = std::move(parsed);
  return std::nullopt;
}
