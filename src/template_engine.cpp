#include "template_engine.h"

#include <cstddef>
#include <string>
#include <vector>

namespace {

using Piece = ParsedTemplate::Piece;

bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

std::string engineFailure(std::string_view name, std::size_t line, std::size_t column, std::string_view reason) {
  std::string text = "template: ";
  text += name;
  text += ':';
  text += std::to_string(line);
  text += ':';
  text += std::to_string(column);
  text += ": ";
  text += reason;
  return text;
}

// What a placeholder prints: integers in decimal, texts unchanged; the
// result is never scanned again.
Failure renderPlaceholder(std::string_view name, const Piece& piece, std::span<const TemplateField> data,
                          std::string& out) {
  for (const TemplateField& field : data) {
    if (field.name != piece.text) continue;
    if (const auto* number = std::get_if<std::int64_t>(&field.value)) {
      out = std::to_string(*number);
    } else {
      out = std::get<std::string_view>(field.value);
    }
    return std::nullopt;
  }
  return engineFailure(name, piece.line, piece.column, "no field \"" + std::string(piece.text) + "\" in data");
}

}  // namespace

// Splits the whole template into pieces before anything is written, so a
// malformed placeholder anywhere stops the render before its first byte.
Failure parseTemplate(std::string_view name, std::string_view text, ParsedTemplate& parsed) {
  parsed.name = name;
  std::vector<Piece>& pieces = parsed.pieces;
  pieces.clear();
  std::size_t line = 1;
  std::size_t lineStart = 0;  // offset of the first byte of `line`
  std::size_t runStart = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
      ++i;
      continue;
    }
    if (text.compare(i, 2, "{{") != 0) {
      ++i;
      continue;
    }
    const std::size_t column = i - lineStart + 1;
    if (i > runStart) pieces.push_back({false, text.substr(runStart, i - runStart), 0, 0});

    const std::size_t close = text.find("}}", i + 2);
    if (close == std::string_view::npos) return engineFailure(name, line, column, "unclosed action");
    const std::string_view inside = text.substr(i + 2, close - i - 2);
    if (inside.find('\n') != std::string_view::npos) {
      return engineFailure(name, line, column, "unclosed action");
    }
    bool wellFormed = inside.size() >= 2 && inside[0] == '.' && isNameStart(inside[1]);
    for (std::size_t k = 2; wellFormed && k < inside.size(); ++k) wellFormed = isNameChar(inside[k]);
    if (!wellFormed) {
      return engineFailure(name, line, column, "malformed placeholder \"{{" + std::string(inside) + "}}\"");
    }
    pieces.push_back({true, inside.substr(1), line, column});
    i = close + 2;
    runStart = i;
  }
  if (runStart < text.size()) pieces.push_back({false, text.substr(runStart), 0, 0});
  return std::nullopt;
}

Failure renderPieces(const ParsedTemplate& parsed, std::span<const TemplateField> data,
                     const std::function<Failure(std::string_view)>& out) {
  std::string value;
  for (const Piece& piece : parsed.pieces) {
    if (!piece.isPlaceholder) {
      if (auto failure = out(piece.text)) return failure;
      continue;
    }
    if (auto failure = renderPlaceholder(parsed.name, piece, data, value)) return failure;
    if (auto failure = out(value)) return failure;
  }
  return std::nullopt;
}

Failure renderTemplate(std::string_view name, std::string_view templateContent, std::span<const TemplateField> data,
                       std::string& out) {
  out.clear();
  ParsedTemplate parsed;
  if (auto failure = parseTemplate(name, templateContent, parsed)) return failure;
  return renderPieces(parsed, data, [&out](std::string_view text) -> Failure {
    out.append(text);
    return std::nullopt;
  });
}
