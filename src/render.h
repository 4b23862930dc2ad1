#pragma once
/// The placeholder engine and the four writers that turn compiled-in texts
/// into files.
///
/// A template is literal text with placeholders "{{.Field}}" that name a
/// field of the data record exactly. The whole text is parsed before any
/// output: an unclosed "{{" or a malformed placeholder is a parse failure,
/// a field the record lacks a render failure; both name the template and
/// the place. Integers print in decimal, texts unchanged; nothing is
/// escaped and the output is never scanned again.
///
/// generateFileFromTemplate stops the program on any failure. The three
/// guarded writers act only where nothing exists at their path (a status
/// query that fails with "no such file or directory"; every other outcome
/// counts as present and succeeds without doing anything) and hand their
/// failures back.

#include <span>
#include <string>
#include <string_view>

#include "config.h"
#include "fail.h"

/// Renders `templateContent` with `data` in memory and replaces the whole
/// file at `outputPath` with the result (see replaceFileWhole). Any failure
/// is fatal; the file at `outputPath` then stays as it was.
void generateFileFromTemplate(const std::string& outputPath, std::string_view templateContent,
                              std::span<const TemplateField> data, CallSite caller = CallSite::current());

/// Creates `dir` with its missing parents, each 0755, unless the path exists.
Failure createDirIfNotExists(const std::string& dir);

/// Writes `content` whole to a new file `filename` (0644) unless the path exists.
Failure writeFileIfNotExists(const std::string& filename, std::string_view content);

/// Unless the path exists: parses `tmplContent` (named "template"), creates
/// `filename` read-write with 0666 and renders straight into it. After a
/// render failure the file keeps what was written before the failure.
Failure writeTemplateFileIfNotExists(const std::string& filename, std::string_view tmplContent,
                                     std::span<const TemplateField> data);

/// Renders `templateContent` into `out`; the building block of the writers,
/// open for tests and benchmarks. `name` appears in failure texts.
Failure renderTemplate(std::string_view name, std::string_view templateContent, std::span<const TemplateField> data,
                       std::string& out);
