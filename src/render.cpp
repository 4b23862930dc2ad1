#include "render.h"

#include <cstddef>
#include <string>
#include <vector>

#include "disk.h"

namespace {

/// One piece of a parsed template: a literal run, or a placeholder whose
/// `text` is the field name. `line` and `column` (1-based, in bytes) place a
/// placeholder's "{{" for failure texts.
struct Piece {
  bool isPlaceholder;
  std::string_view text;
  std::size_t line;
  std::size_t column;
};

// Plain ASCII ranges, independent of the locale, so a byte of a multi-byte UTF-8 character is
// rejected in a name.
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

// Splits the whole template into pieces before anything is written, so a
// malformed placeholder anywhere stops the render before its first byte.
Failure parseTemplate(std::string_view name, std::string_view text, std::vector<Piece>& pieces) {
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

// What one piece prints. Integers in decimal, texts unchanged; the result is
// never scanned again.
Failure renderPiece(std::string_view name, const Piece& piece, std::span<const TemplateField> data, std::string& out) {
  if (!piece.isPlaceholder) {
    out.append(piece.text);
    return std::nullopt;
  }
  for (const TemplateField& field : data) {
    if (field.name != piece.text) continue;
    if (const auto* number = std::get_if<std::int64_t>(&field.value)) {
      out += std::to_string(*number);
    } else {
      out.append(std::get<std::string_view>(field.value));
    }
    return std::nullopt;
  }
  return engineFailure(name, piece.line, piece.column, "no field \"" + std::string(piece.text) + "\" in data");
}

}  // namespace

Failure renderTemplate(std::string_view name, std::string_view templateContent, std::span<const TemplateField> data,
                       std::string& out) {
  out.clear();
  std::vector<Piece> pieces;
  if (auto failure = parseTemplate(name, templateContent, pieces)) return failure;
  for (const Piece& piece : pieces) {
    if (auto failure = renderPiece(name, piece, data, out)) return failure;
  }
  return std::nullopt;
}

void generateFileFromTemplate(const std::string& outputPath, std::string_view templateContent,
                              std::span<const TemplateField> data, CallSite caller) {
  std::string rendered;
  if (auto failure = renderTemplate("", templateContent, data, rendered)) {
    fatalFailure(*failure, "generateFileFromTemplate", caller);
  }
  if (auto failure = replaceFileWhole(outputPath, rendered)) {
    fatalFailure(*failure, "generateFileFromTemplate", caller);
  }
}

Failure createDirIfNotExists(const std::string& dir) {
  if (!isMissing(dir)) return std::nullopt;
  return makeDirectories(dir, 0755);
}

Failure writeFileIfNotExists(const std::string& filename, std::string_view content) {
  if (!isMissing(filename)) return std::nullopt;
  // Written under a temporary name and published whole, so that a failed
  // write leaves nothing that a later run would take for the finished file.
  NewFile file;
  if (auto failure = openNewFile(filename, 0644, file)) return failure;
  if (auto failure = writeAllBytes(file.fd, content, filename)) {
    abandonNewFile(file);
    return failure;
  }
  return publishNewFile(file, filename);
}

Failure writeTemplateFileIfNotExists(const std::string& filename, std::string_view tmplContent,
                                     std::span<const TemplateField> data) {
  if (!isMissing(filename)) return std::nullopt;
  std::vector<Piece> pieces;
  if (auto failure = parseTemplate("template", tmplContent, pieces)) return failure;

  NewFile file;
  if (auto failure = openNewFile(filename, 0666, file)) return failure;
  // Each piece reaches the file as soon as it is rendered; the file gets
  // its name only once all of it is there.
  std::string chunk;
  for (const Piece& piece : pieces) {
    chunk.clear();
    Failure failure = renderPiece("template", piece, data, chunk);
    if (!failure) failure = writeAllBytes(file.fd, chunk, filename);
    if (failure) {
      abandonNewFile(file);
      return failure;
    }
  }
  return publishNewFile(file, filename);
}
