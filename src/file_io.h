#pragma once
/// Opening a file that is there without ever waiting on it, bytes to an
/// open file descriptor, and the text that a failed system call leaves:
/// "<operation> <path>: <reason>", the form every file failure of the
/// program has.

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "failure.h"

/// "<operation> <path>: " and the system's text for `errnum`.
std::string systemFailure(std::string_view operation, std::string_view path, int errnum);

/// Writes all of `content` to the open file `fd`, going on after
/// interruptions and partial writes; `path` names the file in the failure.
Failure writeAllBytes(int fd, std::string_view content, const std::string& path);

/// A file that was there, opened for reading or writing, or why it was not.
struct OpenedFile {
  int fd = -1;            // open when there is no failure; the caller closes it
  struct stat status {};  // the open file's
  bool missing = false;   // nothing is there: the open failed with ENOENT
  Failure failure;
};

/// Opens the file at `path` with `flags` (O_RDONLY or O_WRONLY, without
/// O_CREAT), following symbolic links, and never waits: what is neither a
/// regular file nor a folder (a FIFO, a device, a socket) is refused with
/// "open <path>: not a regular file", unopened where its status tells so
/// beforehand. A folder opens for reading, and fails at the read.
OpenedFile openExistingFile(const std::string& path, int flags);
