#include "replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/syscall.h>
#endif

#include <cerrno>
#include <cstdio>

#include "file_io.h"
#include "new_file.h"
#include "path_seen.h"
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

// Swaps the two names `from` and `to` in one step, where the system can:
// 0, or -1 with errno (ENOSYS, EINVAL or ENOTSUP where it cannot).
int exchangeNames(const std::string& from, const std::string& to) {
#if defined(__linux__) && defined(SYS_renameat2)
  constexpr unsigned kRenameExchange = 1U << 1;  // RENAME_EXCHANGE, which older headers lack
  return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), kRenameExchange));
#elif defined(__APPLE__) && defined(RENAME_SWAP)
  return ::renamex_np(from.c_str(), to.c_str(), RENAME_SWAP);
#else
  (void)from;
  (void)to;
  errno = ENOSYS;
  return -1;
#endif
}

// What became of a finished new file given the name of a file seen.
enum class OverSeen {
  Renamed,   // it has the name; the file seen is gone
  Refused,   // the name holds another file than the one seen, which stays; the new file is as before
  Failed,    // the rename failed, errno says why; the new file is as before
  Stranded,  // it had the name, another file was taken from it and cannot be given it back
};

// Gives the finished new file the name of the file `seen`, but only while
// that name still holds that file. Where the system swaps two names in one
// step, the file taken from the name is looked at after the swap and given
// its name back when it is another; elsewhere the name is looked at just
// before the rename.
OverSeen renameOverSeen(const NewFile& file, const PathSeen& seen) {
  if (exchangeNames(file.temporary, file.target) == 0) {
    struct stat taken {};
    if (::lstat(file.temporary.c_str(), &taken) == 0 && sameFileRenamed(seen, seenFrom(taken))) {
      ::unlink(file.temporary.c_str());
      return OverSeen::Renamed;
    }
    return exchangeNames(file.temporary, file.target) == 0 ? OverSeen::Refused : OverSeen::Stranded;
  }
  if (errno != ENOSYS && errno != EINVAL && errno != ENOTSUP && errno != EOPNOTSUPP) return OverSeen::Failed;
  struct stat named {};
  if (::lstat(file.target.c_str(), &named) != 0 || !sameFile(seen, seenFrom(named))) return OverSeen::Refused;
  return ::rename(file.temporary.c_str(), file.target.c_str()) == 0 ? OverSeen::Renamed : OverSeen::Failed;
}

// Writes `content` into the new file and gives it its final name, over
// whatever is there, or, given `seen`, only over that file (else `refused`
// is set, and nothing is left behind); on failure nothing is left behind. A
// final name that cannot be renamed over (a mount point, another file
// system) is Declined, with the new file removed.
RenameOutcome writeAndRename(NewFile& file, std::string_view content, const std::string& path,
                             const PathSeen* seen = nullptr, bool* refused = nullptr) {
  Failure failure = writeAllBytes(file.fd, content, path);
  StopSignalsHeld held;
  if (!failure) {
    int fd = file.fd;
    file.fd = -1;
    if (::close(fd) != 0) failure = systemFailure("close", path, errno);
  }
  OverSeen overSeen = OverSeen::Failed;
  if (!failure && seen != nullptr) {
    overSeen = renameOverSeen(file, *seen);
    if (overSeen == OverSeen::Stranded) {
      // The other file is under the temporary name now: it is not the
      // program's to remove.
      const int error = errno;
      forgetTemporaryFile();
      failure = systemFailure("rename", path, error) + " (" + std::string(lastElement(file.temporary)) + ")";
      file = NewFile{};
      return {Renamed::Failed, failure};
    }
    if (overSeen == OverSeen::Refused) {
      *refused = true;
      abandonNewFile(file);
      return {Renamed::Done, std::nullopt};
    }
  }
  if (overSeen == OverSeen::Renamed ||
      (!failure && seen == nullptr &&
       (file.temporary == file.target || ::rename(file.temporary.c_str(), file.target.c_str()) == 0))) {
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
                              const std::string& path, const PathSeen* seen, bool* refused) {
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
  return writeAndRename(file, content, path, seen, refused);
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

// replaceFileWhole, and given `seen`, replaceSeenFileWhole.
Failure replaceWhole(const std::string& path, std::string_view content, const PathSeen* seen, bool* refused) {
  // The ordinary open decides what is written: it follows only the links
  // that the system lets it follow, and a file the user may not write stays
  // untouched. It does not truncate: that is left to the way of writing.
  // What is no regular file is refused: a FIFO would have the program wait
  // for a reader, and a device would take the bytes as a command or lose them.
  OpenedFile opened = openExistingFile(path, O_WRONLY);
  if (opened.missing && seen != nullptr) {
    // The file seen is gone.
    *refused = true;
    return std::nullopt;
  }
  if (opened.missing) {
    // A new file: written whole beside its name, then renamed to it.
    NewFile file;
    if (auto failure = openNewFile(path, 0644, file)) return failure;
    return writeAndRename(file, content, path).failure;
  }
  if (opened.failure) return opened.failure;
  if (seen != nullptr && !sameFile(*seen, seenFrom(opened.status))) {
    ::close(opened.fd);
    *refused = true;
    return std::nullopt;
  }
  std::string target;
  if (renameKeepsTheFile(opened.fd, opened.status, path, target)) {
    RenameOutcome renamed = replaceByRename(target, opened.status, content, path, seen, refused);
    if (renamed.how != Renamed::Declined) {
      ::close(opened.fd);
      return renamed.failure;
    }
  }
  // Another name links to the file, it carries attributes, it belongs to
  // someone else, its folder takes no new file, or its name cannot be
  // renamed over: update it in place. That is the file opened, and so, given
  // `seen`, the file seen.
  return writeInPlace(opened.fd, opened.status, content, path);
}

}  // namespace

Failure replaceFileWhole(const std::string& path, std::string_view content) {
  return replaceWhole(path, content, nullptr, nullptr);
}

Failure replaceSeenFileWhole(const std::string& path, std::string_view content, const PathSeen& seen, bool& refused) {
  refused = false;
  return replaceWhole(path, content, &seen, &refused);
}
