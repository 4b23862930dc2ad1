#include "json_written_form.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "json_read.h"

namespace {

using nlohmann::json;

void writeString(std::string_view text, std::string& out) {
  static constexpr std::string_view kHex = "0123456789abcdef";
  out += '"';
  std::size_t at = 0;
  while (at < text.size()) {
    auto c = static_cast<unsigned char>(text[at]);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      // Kept out of HTML and script contexts.
      case '<':
        out += "\\u003c";
        break;
      case '>':
        out += "\\u003e";
        break;
      case '&':
        out += "\\u0026";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else if (c < 0x80) {
          out += static_cast<char>(c);
        } else if (std::size_t length = utf8SequenceLength(text, at)) {
          std::string_view sequence = text.substr(at, length);
          // Line and paragraph separators end lines in JavaScript source.
          if (sequence == "\xE2\x80\xA8") {
            out += "\\u2028";
          } else if (sequence == "\xE2\x80\xA9") {
            out += "\\u2029";
          } else {
            out += sequence;
          }
          at += length;
          continue;
        } else {
          out += "\xEF\xBF\xBD";
        }
    }
    ++at;
  }
  out += '"';
}

// An object or array whose members are being written; `next` is the first
// member not yet written.
struct OpenContainer {
  json::const_iterator next;
  json::const_iterator end;
  bool isObject;
  bool first;
};

// Writes `value` whole, or, when it is a non-empty container, its opening
// bracket, and leaves its members to the caller's loop.
Failure writeValueOrOpen(const json& value, std::vector<OpenContainer>& open, std::string& out) {
  switch (value.type()) {
    case json::value_t::object:
    case json::value_t::array:
      if (value.empty()) {
        out += value.is_object() ? "{}" : "[]";
      } else {
        out += value.is_object() ? '{' : '[';
        open.push_back({value.cbegin(), value.cend(), value.is_object(), true});
      }
      return std::nullopt;
    case json::value_t::string:
      writeString(value.get_ref<const json::string_t&>(), out);
      return std::nullopt;
    case json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return std::nullopt;
    case json::value_t::null:
      out += "null";
      return std::nullopt;
    case json::value_t::number_float: {
      double number = value.get<double>();
      if (!std::isfinite(number)) return std::string("JSON has no text for the number ") + std::to_string(number);
      out += writtenNumber(number);
      return std::nullopt;
    }
    // Integers are written with all their digits; the reader gives doubles
    // only, but an edit may set an integer.
    case json::value_t::number_integer:
      out += std::to_string(value.get<std::int64_t>());
      return std::nullopt;
    case json::value_t::number_unsigned:
      out += std::to_string(value.get<std::uint64_t>());
      return std::nullopt;
    case json::value_t::binary:
      return std::string("JSON has no text for a binary value");
    case json::value_t::discarded:
      return std::string("JSON has no text for a discarded value");
  }
  return std::string("JSON has no text for a value of unknown type");
}

}  // namespace

std::string writtenNumber(double value) {
  if (value == 0) return std::signbit(value) ? "-0" : "0";

  // The shortest digits that read back as `value`, as "d.ddde+XX".
  std::array<char, 64> buffer{};
  auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
  std::string_view scientific(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));

  std::string out;
  if (scientific.front() == '-') {
    out += '-';
    scientific.remove_prefix(1);
  }
  std::size_t e = scientific.find('e');
  std::string digits;
  for (char c : scientific.substr(0, e)) {
    if (c != '.') digits += c;
  }
  std::string_view exponentText = scientific.substr(e + 1);
  bool negativeExponent = exponentText.front() == '-';
  exponentText.remove_prefix(1);  // the sign
  int exponent = 0;
  std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
  if (negativeExponent) exponent = -exponent;

  double magnitude = std::fabs(value);
  if (magnitude >= 1e-6 && magnitude < 1e21) {
    // Plain decimal: `whole` digits before the point.
    int whole = exponent + 1;
    int count = static_cast<int>(digits.size());
    if (whole <= 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-whole), '0');
      out += digits;
    } else if (whole >= count) {
      out += digits;
      out.append(static_cast<std::size_t>(whole - count), '0');
    } else {
      out.append(digits, 0, static_cast<std::size_t>(whole));
      out += '.';
      out.append(digits, static_cast<std::size_t>(whole));
    }
    return out;
  }
  out += digits.front();
  if (digits.size() > 1) {
    out += '.';
    out.append(digits, 1);
  }
  out += 'e';
  out += exponent < 0 ? '-' : '+';
  out += std::to_string(std::abs(exponent));
  return out;
}

Failure encodeWrittenForm(const nlohmann::json& document, std::string& text) {
  // Objects keep their members in a std::map ordered by std::string's
  // comparison, which compares bytes as unsigned: iterating them gives the
  // byte order of the keys.
  std::string out;
  std::vector<OpenContainer> open;
  if (auto failure = writeValueOrOpen(document, open, out)) return failure;
  while (!open.empty()) {
    OpenContainer& container = open.back();
    if (container.next == container.end) {
      char closing = container.isObject ? '}' : ']';
      open.pop_back();
      out += '\n';
      out.append(2 * open.size(), ' ');
      out += closing;
      continue;
    }
    if (!container.first) out += ',';
    container.first = false;
    out += '\n';
    out.append(2 * open.size(), ' ');
    if (container.isObject) {
      writeString(container.next.key(), out);
      out += ": ";
    }
    const json& value = *container.next;
    ++container.next;  // now, as opening `value` may move `container`
    if (auto failure = writeValueOrOpen(value, open, out)) return failure;
  }
  text = std::move(out);
  return std::nullopt;
}
