#pragma once
/// Replacing the whole content of a file, so that a failure leaves the old
/// file whole wherever the system allows it.

#include <string>
#include <string_view>

#include "failure.h"

/// Replaces the whole content of `path`. What is written is what an
/// ordinary open for writing reaches: it follows only the symbolic links
/// that the system lets it follow, and a file the user may not write is never
/// touched. Where it can, it never leaves the file half written: the bytes go
/// to a temporary file beside the target, which is then renamed over it, and
/// on failure the old file is whole and no temporary file is left. Where a
/// rename would leave another file than an update in place (the file has
/// further hard links, extended attributes or an access list, the new file
/// would get another owner or group, its folder takes no new file or no name
/// that long, or the name is a mount point), the file is written in place
/// instead, with the space for the new content reserved first where the file
/// system can, so that a full disk leaves it whole there too, and with the
/// stop signals held until it is whole, so that it is the old file or the new
/// one. The file keeps the permission bits it had; a new one gets 0644 less
/// the file-creation mask. When `path` is a symbolic link, the file it points
/// to is replaced and the link stays. What is neither a regular file nor
/// missing is refused without waiting and never written into: a FIFO or a
/// device with "open <path>: not a regular file", a folder with the open's
/// failure. Failures name `path`.
Failure replaceFileWhole(const std::string& path, std::string_view content);

struct PathSeen;

/// As replaceFileWhole, but only while `path` is still the file `seen`
/// (path_seen.h); when it is not, or it is gone, nothing is written, what is
/// there stays, and `refused` is set. The file is looked at once it is open;
/// where it is then renamed over, the file that the rename takes from the
/// name is looked at again and given its name back if it is another (where
/// the system swaps two names in one step; elsewhere the name is looked at
/// just before the rename). Written in place, it is the file opened.
Failure replaceSeenFileWhole(const std::string& path, std::string_view content, const PathSeen& seen, bool& refused);
