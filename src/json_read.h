#pragma once
/// Decoding the bytes of a JSON file into a generic document, strictly.
///
/// Exactly one value with optional space, tab, line feed or carriage return
/// around it, and that value must be an object. On top of the JSON grammar:
/// a leading byte-order mark, a raw control character inside a string, a
/// number beyond the range of a double and nesting deeper than
/// kMaxJsonDepth are errors. Inside strings, every byte that does not start
/// a valid UTF-8 sequence becomes U+FFFD, and so does a \u escape of a lone
/// surrogate. Every number is held as a double (so -0 is negative zero), and
/// of a key that occurs twice in one object the last occurrence wins.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

#include "stopping.h"

/// Deeper nesting is refused before any parsing. Reading and writing keep
/// their own stacks; the limit bounds the stack that recursive handling of a
/// decoded document (such as copying it) can need, and the size of the
/// written form, whose indentation grows with the depth (a manifest nested
/// this deep is written in well under a megabyte). Real manifests nest a few
/// levels.
inline constexpr std::size_t kMaxJsonDepth = 512;

/// Decodes `bytes` into `document`. The failure text gives the reason and
/// the byte offset into `bytes` where decoding stopped, e.g. for
/// `{"a":1,}`: "syntax error while parsing object key - unexpected '}';
/// expected string literal at offset 7". It does not name the file.
Failure decodeJsonObject(std::string_view bytes, nlohmann::json& document);

/// The length of the well-formed UTF-8 sequence that starts at `at` (1 for
/// an ASCII byte; no overlong forms, no surrogates, nothing above U+10FFFF),
/// or 0 when the byte there starts none and so stands for one U+FFFD. The
/// writer uses the same rule, so that writing and reading again agree.
std::size_t utf8SequenceLength(std::string_view bytes, std::size_t at);
