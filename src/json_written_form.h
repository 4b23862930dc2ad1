#pragma once
/// The one fixed form in which the program writes a JSON document.
///
/// Members of every object in ascending order of their keys' UTF-8 bytes;
/// one member or element per line, indented by two spaces per level; "{}"
/// and "[]" for empty containers; no line end after the last bracket.
/// Strings escape only the quotation mark, the backslash, the characters
/// below U+0020, "<", ">", "&", U+2028 and U+2029; every other character is
/// written as its UTF-8 bytes. A double is written as the shortest decimal
/// text that reads back as the same double. Reading the written form with
/// decodeJsonObject and writing it again gives the same bytes.
///
/// The writer keeps its own stack, so any depth the reader accepts is fine.

#include <nlohmann/json.hpp>
#include <string>

#include "stopping.h"

/// Writes `document` into `text`. Fails only on what no decoded document
/// holds: a NaN or infinite number, or a binary or discarded value. Bytes
/// of a string that are not valid UTF-8 are written as U+FFFD, one for each
/// byte, as the reader would have decoded them.
Failure encodeWrittenForm(const nlohmann::json& document, std::string& text);

/// A finite double as the shortest decimal text that reads back as the same
/// double: without an exponent for 0 and for magnitudes from 1e-6 up to
/// below 1e21 ("1000", "0.000001", "-0"), otherwise as "1e+21", "1.5e-7".
std::string writtenNumber(double value);
