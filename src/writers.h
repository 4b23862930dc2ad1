#pragma once
/// The four ways the program writes a compiled-in text to disk.
///
/// replaceFileFromTemplate renders in memory and replaces the whole file;
/// any failure stops the program, and the file then stays as it was. The
/// three writers "where missing" act only where nothing exists at their
/// path (a status query that fails with "no such file or directory"; every
/// other outcome counts as present and succeeds without doing anything) and
/// hand their failures back. A file they write appears whole or not at all:
/// it is written under a temporary name and gets its own only when complete,
/// so nothing that a failure leaves is taken for the finished file later.

#include <span>
#include <string>
#include <string_view>

#include "config.h"
#include "fail.h"

/// Renders `templateText` with `data` in memory and replaces the whole file
/// at `path` with the result (see replaceFileWhole). Any failure is fatal;
/// the file at `path` then stays as it was.
void replaceFileFromTemplate(const std::string& path, std::string_view templateText,
                             std::span<const TemplateField> data, CallSite caller = CallSite::current());

/// Makes the folder `path` with its missing parents, each 0755, unless the
/// path exists.
Failure makeFolderWhereMissing(const std::string& path);

/// Writes `content` whole to a new file `path` (0644) unless the path exists.
Failure writeFileWhereMissing(const std::string& path, std::string_view content);

/// Unless the path exists: parses `templateText` (named "template"), creates
/// `path` with 0666 and renders into it piece by piece, without collecting
/// the text in memory first. After a parse or render failure nothing is left
/// at `path`, so a later call writes the file whole.
Failure writeTemplateFileWhereMissing(const std::string& path, std::string_view templateText,
                                      std::span<const TemplateField> data);
