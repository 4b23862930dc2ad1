#pragma once
/// The file system as the generators and the manifest editor use it: folders
/// made with their parents, and a whole file read. Every failure comes back
/// as a text that names the operation, the path and the reason.
///
/// The other file operations have headers of their own, which this one
/// brings in, so that a caller of the file system includes one header:
/// paths.h (path texts and status queries), new_file.h (a new file that
/// appears whole), replace_file.h (a file's whole content replaced) and
/// file_io.h (bytes to an open file).

#include <string>

#include "failure.h"
#include "file_io.h"
#include "new_file.h"
#include "paths.h"
#include "replace_file.h"

/// Creates `path` and every missing parent with `mode` (before the
/// file-creation mask). A directory that exists already is no failure; a
/// component that exists but is not a directory is (ENOTDIR, named).
Failure makeDirectories(const std::string& path, unsigned mode = 0755);

/// Reads the whole file at `path` into `content`. What is neither a regular
/// file nor a folder (a FIFO, a device) is refused without waiting on it.
Failure readWholeFile(const std::string& path, std::string& content);
