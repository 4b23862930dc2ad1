#pragma once
/// The placeholder engine that fills the compiled-in texts.
///
/// A template is literal text with placeholders "{{.Field}}" that name a
/// field of the data record exactly. The whole text is parsed before any
/// output: an unclosed "{{" or a malformed placeholder is a parse failure,
/// a field the record lacks a render failure; both name the template and
/// the place. Integers print in decimal, texts unchanged; nothing is
/// escaped and the output is never scanned again. What the engine makes
/// reaches files through the writers (writers.h).

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config.h"
#include "stopping.h"

/// A template parsed whole: its literal runs and placeholders in order. The
/// texts point into the template text and the name that were parsed.
struct ParsedTemplate {
  /// A literal run, or a placeholder whose `text` is the field name.
  /// `line` and `column` (1-based, in bytes) place a placeholder's "{{" for
  /// failure texts.
  struct Piece {
    bool isPlaceholder;
    std::string_view text;
    std::size_t line;
    std::size_t column;
  };
  std::string_view name;
  std::vector<Piece> pieces;
};

/// Parses all of `text`; `name` appears in failure texts.
Failure parseTemplate(std::string_view name, std::string_view text, ParsedTemplate& parsed);

/// Renders `parsed` with `data` one piece at a time, handing what each piece
/// prints to `out` as soon as it is made. Stops at the first failure, the
/// engine's or the one `out` returns.
Failure renderPieces(const ParsedTemplate& parsed, std::span<const TemplateField> data,
                     const std::function<Failure(std::string_view)>& out);

/// Parses and renders `templateContent` into `out` in memory. `name`
/// appears in failure texts.
Failure renderTemplate(std::string_view name, std::string_view templateContent, std::span<const TemplateField> data,
                       std::string& out);
