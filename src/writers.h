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
#include "path_seen.h"
#include "stopping.h"

/// Renders `templateText` with `data` in memory and replaces the whole file
/// at `path` with the result (see replaceFileWhole). Any failure is fatal;
/// the file at `path` then stays as it was.
void replaceFileFromTemplate(const std::string& path, std::string_view templateText,
                             std::span<const TemplateField> data, CallSite caller = CallSite::current());

/// What became of a replacement held to what the plan saw at its path.
enum class SeenReplacement {
  Written,   // the file is written
  Appeared,  // the plan saw nothing there, and something is there now, which stays
  Changed,   // the plan saw a file there, which is gone or another now; what is there stays
};

/// As replaceFileFromTemplate, but only where `path` still holds what `seen`
/// says: a file the plan saw missing is made only where nothing is yet, by a
/// new name given to the whole file that fails where something appeared
/// meanwhile; a file the plan saw is replaced only while it is that file
/// (replaceSeenFileWhole). Otherwise nothing is written.
SeenReplacement replaceSeenFileFromTemplate(const std::string& path, std::string_view templateText,
                                            std::span<const TemplateField> data, const PathSeen& seen,
                                            CallSite caller = CallSite::current());

/// Makes the folder `path` with its missing parents, each 0755, unless the
/// path exists.
Failure makeFolderWhereMissing(const std::string& path);

/// Writes `content` whole to a new file `path` (0644) unless the path exists.
/// `kept`, where given, tells whether something was there (before the write,
/// or by the time the file was whole) and stays instead.
Failure writeFileWhereMissing(const std::string& path, std::string_view content, bool* kept = nullptr);

/// Unless the path exists: parses `templateText` (named "template"), creates
/// `path` with 0666 and renders into it piece by piece, without collecting
/// the text in memory first. After a parse or render failure nothing is left
/// at `path`, so a later call writes the file whole. `kept` as above.
Failure writeTemplateFileWhereMissing(const std::string& path, std::string_view templateText,
                                      std::span<const TemplateField> data, bool* kept = nullptr);
