#pragma once
/// The file-system operations the program needs, each handing its failure
/// back as a text that names the operation, the path and the reason.

#include <string>
#include <string_view>

#include "fail.h"

/// Creates `path` and every missing parent with `mode` (before the
/// file-creation mask). A directory that exists already is no failure; a
/// component that exists but is not a directory is (ENOTDIR, named).
Failure makeDirectories(const std::string& path, unsigned mode = 0755);

/// Replaces the whole content of `path`. What is written is what an
/// ordinary open for writing reaches: it follows only the symbolic links
/// that the system lets it follow, and a file the user may not write is never
/// touched. Where it can, it never leaves the file half written: the bytes go
/// to a temporary file beside the target, which is then renamed over it, and
/// on failure the old file is whole and no temporary file is left. Where a
/// rename would leave another file than an update in place (the file has
/// further hard links, extended attributes or an access list, the new file
/// would get another owner or group, its folder takes no new file or no name
/// that long, the name is a mount point, or it is no regular file), the file
/// is written in place instead, with the space for the new content reserved
/// first where the file system can, so that a full disk leaves it whole there
/// too. The file keeps the permission bits it had; a new one gets 0644 less
/// the file-creation mask. When `path` is a symbolic link, the file it points
/// to is replaced and the link stays. Failures name `path`.
Failure replaceFileWhole(const std::string& path, std::string_view content);

struct PathSeen;

/// As replaceFileWhole, but only while `path` is still the file `seen`
/// (path_seen.h); when it is not, or it is gone, nothing is written, the file
/// that is there stays, and `refused` is set. The file is looked at once it is
/// open; where it is then renamed over, the file that the rename takes from
/// the name is looked at again and given its name back if it is another (where
/// the system can swap two names in one step; elsewhere the name is looked at
/// just before the rename).
Failure replaceSeenFileWhole(const std::string& path, std::string_view content, const PathSeen& seen, bool& refused);

/// A file being written under a temporary name beside its final name
/// `target` (symbolic links followed), so that the final name shows either
/// nothing or the whole file. Where the temporary name would be too long,
/// the file is made under its final name, exclusively, and `temporary` is
/// `target`. A stop signal removes the file until it is published.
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

/// Writes all of `content` to the open file `fd`, going on after
/// interruptions; `path` names the file in the failure text.
Failure writeAllBytes(int fd, std::string_view content, const std::string& path);

/// Reads the whole file at `path` into `content`. What is neither a regular
/// file nor a folder (a FIFO, a device) is refused without waiting on it.
Failure readWholeFile(const std::string& path, std::string& content);

/// True only when a status query of `path`, following symbolic links, fails
/// with "no such file or directory". Every other outcome, success or another
/// failure, counts as present.
bool isMissing(const std::string& path);

/// True when a status query of `path`, following symbolic links, succeeds.
bool pathExists(const std::string& path);

/// The shortest path naming the same file as `path` by purely lexical
/// processing: no "." components, no doubled separators, ".." folded where
/// it can be. The empty path becomes ".".
std::string cleanPath(std::string_view path);

/// What follows the last "/" of `path`; all of it when there is none.
std::string_view lastElement(std::string_view path);

/// `base` and `name` joined with "/" and cleaned.
std::string joinPath(std::string_view base, std::string_view name);
