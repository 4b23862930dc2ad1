#include "replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

#include "file_io.h"
#include "new_file.h"
#include "paths.h"
#include "signals.h"

namespace {

// How replacing a file by renaming a new one over it ended.
enum class Renamed {
  Done,      // the new content is under the name
  Failed,    // the old file is whole and nothing is left beside it
  Declined,  // a rename would not keep the file as its users know it; nothing changed
};

struct RenameOutcome {
  Renamed how;
  Failure failure;  // why it failed, or the rename's own failure where it was declined
};

// Writes `content` into the new file and gives it its final name, over
// whatever is there; on failure nothing is left behind. A final name that
// cannot be renamed over (a mount point, another file system) is Declined,
// with the new file removed.
RenameOutcome writeAndRename(NewFile& file, std::string_view content, const std::string& path) {
  Failure failure = writeAllBytes(file.fd, content, path);
  StopSignalsHeld held;
  if (!failure) {
    int fd = file.fd;
    file.fd = -1;
    if (::close(fd) != 0) failure = systemFailure("close", path, errno);
  }
  if (!failure && (file.temporary == file.target || ::rename(file.temporary.c_str(), file.target.c_str()) == 0)) {
    forgetTemporaryFile();
    file = NewFile{};
    return {Renamed::Done, std::nullopt};
  }
  Renamed how = Renamed::Failed;
  if (!failure) {
    const int error = errno;
    if (error == EBUSY || error == EXDEV) how = Renamed::Declined;
    failure = systemFailure("rename", path, error);
  }
  abandonNewFile(file);
  return {how, failure};
}

// A new file beside the old one, renamed over it. Declined when the new file
// would not be the same to its users as the old one updated in place: the
// folder takes no new file, the new file gets another owner or group, or the
// rename is refused.
RenameOutcome replaceByRename(const std::string& target, const struct stat& old, std::string_view content,
                              const std::string& path) {
  NewFile file;
  if (openNewFile(target, 0644, file)) return {Renamed::Declined, std::nullopt};
  struct stat made {};
  if (file.temporary == file.target || ::fstat(file.fd, &made) != 0 || made.st_uid != old.st_uid ||
      made.st_gid != old.st_gid) {
    abandonNewFile(file);
    return {Renamed::Declined, std::nullopt};
  }
  if (::fchmod(file.fd, old.st_mode & 07777) != 0) {
    Failure failure = systemFailure("chmod", path, errno);
    abandonNewFile(file);
    return {Renamed::Failed, failure};
  }
  return writeAndRename(file, content, path);
}

// Errors that only say the file system cannot reserve space ahead.
bool cannotReserve(int error) {
  return error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL || error == ENOSYS || error == ENODEV ||
         error == ENOTTY;
}

// Reserves the space that `newSize` bytes need in the regular file open as
// `fd`, before anything of its old content is overwritten, so that a full
// disk stops the write with the old file whole. The old content and, once a
// failed reservation is undone, the old size stay as they were. Where the
// file system cannot reserve, it goes on without.
Failure reserveSpace(int fd, off_t oldSize, off_t newSize, const std::string& path) {
#if defined(__APPLE__)
  if (newSize <= oldSize) return std::nullopt;
  // Space past the end, which leaves the size as it is.
  fstore_t store{};
  store.fst_flags = F_ALLOCATEALL;
  store.fst_posmode = F_PEOFPOSMODE;
  store.fst_offset = 0;
  store.fst_length = newSize - oldSize;
  if (::fcntl(fd, F_PREALLOCATE, &store) == 0) return std::nullopt;
  const int error = errno;
#else
  // The whole range, so that holes are filled too; the size grows only where
  // the new content is longer, with zeros that the write then covers.
  if (newSize == 0) return std::nullopt;
  int error = 0;
  do {
    error = ::posix_fallocate(fd, 0, newSize);
  } while (error == EINTR);
  if (error == 0) return std::nullopt;
  struct stat now {};
  if (::fstat(fd, &now) == 0 && now.st_size != oldSize) (void)::ftruncate(fd, oldSize);
#endif
  if (cannotReserve(error)) return std::nullopt;
  return systemFailure("write", path, error);
}

// Writes `content` into the regular file open as `fd`, which stays the same
// file, with its links, owner, group, attributes and access lists: the space
// is reserved first, then it is written over from its start and cut to the
// new length. In between it is neither the old file nor the new one (the
// reservation pads a shorter old one with zeros, and a longer old one's end
// stays behind the new content until the cut), so the stop signals are held
// throughout. The hold is as long as the write itself, which a caught signal
// would not break off anyway, plus the reservation and the cut; SIGKILL is
// never held.
Failure writeInPlace(int fd, const struct stat& status, std::string_view content, const std::string& path) {
  const auto newSize = static_cast<off_t>(content.size());
  Failure failure;
  {
    StopSignalsHeld held;
    failure = reserveSpace(fd, status.st_size, newSize, path);
    if (!failure) failure = writeAllBytes(fd, content, path);
    if (!failure && ::ftruncate(fd, newSize) != 0) failure = systemFailure("truncate", path, errno);
  }
  if (::close(fd) != 0 && !failure) failure = systemFailure("close", path, errno);
  return failure;
}

bool hasExtendedAttributes(int fd) {
#if defined(__APPLE__)
  return ::flistxattr(fd, nullptr, 0, 0) > 0;
#else
  return ::flistxattr(fd, nullptr, 0) > 0;
#endif
}

// Whether a new file renamed over the old one would be the same to its users
// as the old regular file updated in place: a file with no other name, no
// extended attributes (an access list, a security label, Finder tags and
// quarantine flags among them), and `target`, the name that the rename
// would go to, is the very file that the ordinary open reached.
bool renameKeepsTheFile(int fd, const struct stat& opened, const std::string& path, std::string& target) {
  if (opened.st_nlink != 1 || hasExtendedAttributes(fd)) return false;
  if (resolveLinks(path, target)) return false;
  struct stat named {};
  return ::lstat(target.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

}  // namespace

Failure replaceFileWhole(const std::string& path, std::string_view content) {
  // The ordinary open decides what is written: it follows only the links
  // that the system lets it follow, and a file the user may not write stays
  // untouched. It does not truncate: that is left to the way of writing.
  // What is no regular file is refused: a FIFO would have the program wait
  // for a reader, and a device would take the bytes as a command or lose them.
  OpenedFile opened = openExistingFile(path, O_WRONLY);
  if (opened.missing) {
    // A new file: written whole beside its name, then renamed to it.
    NewFile file;
    if (auto failure = openNewFile(path, 0644, file)) return failure;
    return writeAndRename(file, content, path).failure;
  }
  if (opened.failure) return opened.failure;
  std::string target;
  if (renameKeepsTheFile(opened.fd, opened.status, path, target)) {
    RenameOutcome renamed = replaceByRename(target, opened.status, content, path);
    if (renamed.how != Renamed::Declined) {
      ::close(opened.fd);
      return renamed.failure;
    }
  }
  // Another name links to the file, it carries attributes, it belongs to
  // someone else, its folder takes no new file, or its name cannot be
  // renamed over: update it in place.
  return writeInPlace(opened.fd, opened.status, content, path);
}
