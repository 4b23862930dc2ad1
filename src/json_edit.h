#pragma once
/// One member of a JSON document set or removed in the document's own text,
/// every other byte left as it is: the user's and the package tools' order
/// of members, their indentation and line ends, and every number as it is
/// written (12345678901234567890123 stays so, where a round trip through
/// doubles would write 1.2345678901234568e+22).
///
/// The text must be a document that decodeJsonObject (json_read.h) accepts;
/// the member is named by the names of the objects on the way and its own.
/// A new member goes after the last one of its object, indented as that one
/// is and with the line end the text uses (CRLF where it has one), or as
/// the only member of an empty object; objects missing on the way are made
/// as part of the new member's value.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "stopping.h"

/// Sets the member at `names` to `value`, or removes it when `value` is
/// null (nothing to do when it is not there). Fails when something on the
/// way is not an object, or the text is no JSON object; then `text` is
/// unchanged.
Failure setMemberInText(std::string& text, const std::vector<std::string>& names, const nlohmann::json* value);
