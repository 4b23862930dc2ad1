#pragma once
/// A failure as a value: the text of what went wrong, or nothing on success.
/// Operations hand it back and their caller decides whether to report it and
/// go on or to stop; the ways to stop are in stopping.h.

#include <optional>
#include <string>

/// A failure's text, or nothing on success.
using Failure = std::optional<std::string>;
