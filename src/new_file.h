#pragma once
/// A new file that appears under its name whole or not at all: it is written
/// under a temporary name beside its final one and then published, and a
/// stop signal removes it until it is. Publishing never replaces what has
/// appeared under the final name meanwhile; replacing a file whole is
/// replace_file.h's.

#include <string>

#include "failure.h"

/// A file being written under a temporary name beside its final name
/// `target` (symbolic links followed), so that the final name shows either
/// nothing or the whole file. Where the temporary name would be too long,
/// the file is made under its final name, exclusively, and `temporary` is
/// `target`.
struct NewFile {
  std::string target;
  std::string temporary;
  int fd = -1;
};

/// Creates the temporary file for `path` with `mode` (before the
/// file-creation mask), open for writing. Failures name `path`.
Failure openNewFile(const std::string& path, unsigned mode, NewFile& file);

/// Closes the file and gives it its final name, unless something exists
/// there by now: that is kept, the new file dropped, and it is no failure.
/// On failure nothing is left behind. Failures name `path`.
Failure publishNewFile(NewFile& file, const std::string& path);

/// Closes and removes the temporary file.
void abandonNewFile(NewFile& file);
