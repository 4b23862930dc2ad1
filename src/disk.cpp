#include "disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#if defined(__linux__)
#include <sys/syscall.h>
#endif

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "path_seen.h"
#include "signals.h"

namespace {

// "<operation> <path>: <reason of errnum>".
std::string systemFailure(std::string_view operation, std::string_view path, int errnum) {
  std::string text(operation);
  text += ' ';
  text += path;
  text += ": ";
  text += std::strerror(errnum);
  return text;
}

std::string_view directoryOf(std::string_view path) {
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Follows `path` through symbolic links to the name of the file itself,
// which need not exist (a dangling link names the file it would create).
Failure resolveLinks(const std::string& path, std::string& resolved) {
  resolved = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat status {};
    if (::lstat(resolved.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return std::nullopt;
    std::vector<char> target(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : PATH_MAX) + 1);
    ssize_t n = ::readlink(resolved.c_str(), target.data(), target.size());
    if (n < 0) return systemFailure("readlink", path, errno);
    std::string_view link(target.data(), static_cast<std::size_t>(n));
    if (!link.empty() && link.front() == '/') {
      resolved = std::string(link);
    } else {
      resolved = joinPath(directoryOf(resolved), link);
    }
  }
  return systemFailure("open", path, ELOOP);
}

}  // namespace

std::string_view lastElement(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

Failure writeAllBytes(int fd, std::string_view content, const std::string& path) {
  while (!content.empty()) {
    ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return systemFailure("write", path, errno);
    }
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return std::nullopt;
}

Failure makeDirectories(const std::string& path, unsigned mode) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return std::nullopt;
    return systemFailure("mkdir", path, ENOTDIR);
  }
  // Make the parent first, then this one.
  std::string_view trimmed(path);
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
  auto slash = trimmed.rfind('/');
  if (slash != std::string_view::npos && slash > 0) {
    std::string parent(trimmed.substr(0, slash));
    if (auto failure = makeDirectories(parent, mode)) return failure;
  }
  if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0) {
    int error = errno;
    // Made meanwhile, or a trailing "." component: fine if it is a directory now.
    if (::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return std::nullopt;
    return systemFailure("mkdir", path, error);
  }
  return std::nullopt;
}

namespace {

// Opens the file the bytes go to, noted for the stop signals from the moment
// it exists. On failure errno tells why.
int createNoted(const std::string& name, unsigned mode) {
  int fd = -1;
  int error = 0;
  {
    StopSignalsHeld held;
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    error = errno;
    if (fd >= 0) noteTemporaryFile(name.c_str());
  }
  errno = error;
  return fd;
}

}  // namespace

Failure openNewFile(const std::string& path, unsigned mode, NewFile& file) {
  file = NewFile{};
  if (auto failure = resolveLinks(path, file.target)) return failure;
  const std::string directory(directoryOf(file.target));
  const std::string name(lastElement(file.target));
  for (int attempt = 0;; ++attempt) {
    file.temporary = directory;
    file.temporary += "/.";
    file.temporary += name;
    file.temporary += ".projektstart-";
    file.temporary += std::to_string(::getpid());
    file.temporary += '-';
    file.temporary += std::to_string(attempt);
    file.fd = createNoted(file.temporary, mode);
    if (file.fd >= 0) return std::nullopt;
    if (errno == ENAMETOOLONG) break;
    if (errno != EEXIST || attempt >= 100) {
      int error = errno;
      file.temporary.clear();
      return systemFailure("open", path, error);
    }
  }
  // The final name fits where the longer temporary one does not: the file is
  // made under its final name, exclusively, so that it is the program's own
  // to remove again until it is whole.
  file.temporary = file.target;
  file.fd = createNoted(file.temporary, mode);
  if (file.fd >= 0) return std::nullopt;
  int error = errno;
  file.temporary.clear();
  return systemFailure("open", path, error);
}

void abandonNewFile(NewFile& file) {
  StopSignalsHeld held;
  if (file.fd >= 0) ::close(file.fd);
  if (!file.temporary.empty()) ::unlink(file.temporary.c_str());
  forgetTemporaryFile();
  file = NewFile{};
}

Failure publishNewFile(NewFile& file, const std::string& path) {
  StopSignalsHeld held;
  int fd = file.fd;
  file.fd = -1;
  if (::close(fd) != 0) {
    int error = errno;
    abandonNewFile(file);
    return systemFailure("close", path, error);
  }
  if (file.temporary != file.target) {
    // A second name for the finished file; unlike a rename it fails where a
    // file appeared meanwhile, which then stays as it is.
    if (::link(file.temporary.c_str(), file.target.c_str()) != 0) {
      int error = errno;
      bool noHardLinks = error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
      if (!noHardLinks || !isMissing(file.target)) {
        abandonNewFile(file);
        if (error == EEXIST || noHardLinks) return std::nullopt;
        return systemFailure("link", path, error);
      }
      // A file system without hard links: the rename is the next best thing.
      if (::rename(file.temporary.c_str(), file.target.c_str()) != 0) {
        error = errno;
        abandonNewFile(file);
        return systemFailure("rename", path, error);
      }
    } else {
      ::unlink(file.temporary.c_str());
    }
  }
  forgetTemporaryFile();
  file = NewFile{};
  return std::nullopt;
}

namespace {

// Why a finished new file did not replace the old one by rename.
enum class Renamed { Yes, Refused };

// Swaps the two names `from` and `to` in one step, where the system can:
// 0, or -1 with errno (ENOSYS or EINVAL where it cannot).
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
// whatever is there, or, given `seen`, only over the file seen (else
// `refused` is set and nothing is left behind); on failure nothing is left
// behind. A final name that cannot be renamed over (a mount point, another
// file system) is Refused, with the new file removed and no failure.
Failure writeAndRename(NewFile& file, std::string_view content, const std::string& path, Renamed& renamed,
                       const PathSeen* seen = nullptr, bool* refused = nullptr) {
  renamed = Renamed::Yes;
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
    if (overSeen == OverSeen::Refused) *refused = true;
    if (overSeen == OverSeen::Stranded) {
      // The other file is under the temporary name now: it is not the
      // program's to remove.
      const int error = errno;
      forgetTemporaryFile();
      std::string failed = systemFailure("rename", path, error);
      failed += " (";
      failed += lastElement(file.temporary);
      failed += ')';
      file = NewFile{};
      return failed;
    }
  }
  if (overSeen == OverSeen::Renamed ||
      (!failure && seen == nullptr &&
       (file.temporary == file.target || ::rename(file.temporary.c_str(), file.target.c_str()) == 0))) {
    forgetTemporaryFile();
    file = NewFile{};
    return std::nullopt;
  }
  if (overSeen == OverSeen::Refused) {
    abandonNewFile(file);
    return std::nullopt;
  }
  if (!failure && (errno == EBUSY || errno == EXDEV)) {
    renamed = Renamed::Refused;
  } else if (!failure) {
    failure = systemFailure("rename", path, errno);
  }
  abandonNewFile(file);
  return failure;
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

// Writes `content` into the file open as `fd`, which stays the same file,
// with its links, owner, group, attributes and access lists. A regular file
// gets the space reserved first, is written over from its start and then cut
// to the new length.
Failure writeInPlace(int fd, const struct stat& status, std::string_view content, const std::string& path) {
  Failure failure;
  if (S_ISREG(status.st_mode)) {
    const auto newSize = static_cast<off_t>(content.size());
    failure = reserveSpace(fd, status.st_size, newSize, path);
    if (!failure) failure = writeAllBytes(fd, content, path);
    if (!failure && ::ftruncate(fd, newSize) != 0) failure = systemFailure("truncate", path, errno);
  } else {
    failure = writeAllBytes(fd, content, path);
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
// as the old one updated in place: a regular file with no other name, no
// extended attributes (an access list, a security label, Finder tags and
// quarantine flags among them), and `target`, the name that the rename
// would go to, is the very file that the ordinary open reached.
bool renameKeepsTheFile(int fd, const struct stat& opened, const std::string& path, std::string& target) {
  if (!S_ISREG(opened.st_mode) || opened.st_nlink != 1 || hasExtendedAttributes(fd)) return false;
  if (resolveLinks(path, target)) return false;
  struct stat named {};
  return ::lstat(target.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// A new file beside the old one, renamed over it. False when the new file
// would not be the same to its users as the old one updated in place: the
// folder takes no new file, the new file gets another owner or group, or the
// rename is refused.
bool replaceByRename(const std::string& target, const struct stat& old, std::string_view content,
                     const std::string& path, Failure& failure, const PathSeen* seen, bool* refused) {
  NewFile file;
  if (openNewFile(target, 0644, file)) return false;
  struct stat made {};
  if (file.temporary == file.target || ::fstat(file.fd, &made) != 0 || made.st_uid != old.st_uid ||
      made.st_gid != old.st_gid) {
    abandonNewFile(file);
    return false;
  }
  if (::fchmod(file.fd, old.st_mode & 07777) != 0) {
    failure = systemFailure("chmod", path, errno);
    abandonNewFile(file);
    return true;
  }
  Renamed renamed = Renamed::Yes;
  failure = writeAndRename(file, content, path, renamed, seen, refused);
  return renamed == Renamed::Yes;
}

// replaceFileWhole, and given `seen`, replaceSeenFileWhole.
Failure replaceWhole(const std::string& path, std::string_view content, const PathSeen* seen, bool* refused) {
  // The ordinary open decides what is written: it follows only the links
  // that the system lets it follow, and a file the user may not write stays
  // untouched. It does not truncate: that is left to the way of writing.
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) return systemFailure("open", path, errno);
    if (seen != nullptr) {
      // The file seen is gone.
      *refused = true;
      return std::nullopt;
    }
    // A new file: written whole beside its name, then renamed to it.
    NewFile file;
    if (auto failure = openNewFile(path, 0644, file)) return failure;
    Renamed renamed = Renamed::Yes;
    return writeAndRename(file, content, path, renamed);
  }
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) {
    int error = errno;
    ::close(fd);
    return systemFailure("open", path, error);
  }
  if (seen != nullptr && !sameFile(*seen, seenFrom(opened))) {
    ::close(fd);
    *refused = true;
    return std::nullopt;
  }
  std::string target;
  if (renameKeepsTheFile(fd, opened, path, target)) {
    Failure failure;
    if (replaceByRename(target, opened, content, path, failure, seen, refused)) {
      ::close(fd);
      return failure;
    }
  }
  // Another name links to the file, it carries attributes, it belongs to
  // someone else, its folder takes no new file, its name cannot be renamed
  // over, or it is no regular file: update it in place. That is the file
  // opened, so given `seen`, still the file seen.
  return writeInPlace(fd, opened, content, path);
}

}  // namespace

Failure replaceFileWhole(const std::string& path, std::string_view content) {
  return replaceWhole(path, content, nullptr, nullptr);
}

Failure replaceSeenFileWhole(const std::string& path, std::string_view content, const PathSeen& seen, bool& refused) {
  refused = false;
  return replaceWhole(path, content, &seen, &refused);
}

Failure readWholeFile(const std::string& path, std::string& content) {
  content.clear();
  // Without waiting for a writer, should it be a FIFO, which is refused then.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return systemFailure("open", path, errno);
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    int error = errno;
    ::close(fd);
    return systemFailure("open", path, error);
  }
  // A folder fails at the read, as it always did.
  if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
    ::close(fd);
    return "open " + path + ": not a regular file";
  }
  (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::array<char, 65536> chunk{};
  for (;;) {
    ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n > 0) {
      content.append(chunk.data(), static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    int error = n < 0 ? errno : 0;
    ::close(fd);
    if (error != 0) return systemFailure("read", path, error);
    return std::nullopt;
  }
}

bool isMissing(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) != 0 && errno == ENOENT;
}

bool pathExists(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

std::string cleanPath(std::string_view path) {
  if (path.empty()) return ".";
  bool rooted = path.front() == '/';
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    std::size_t end = path.find('/', i);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(i, end - i);
    i = end;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
      }
      continue;
    }
    parts.push_back(part);
  }
  std::string out = rooted ? "/" : "";
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out += '/';
    out += parts[k];
  }
  return out.empty() ? "." : out;
}

std::string joinPath(std::string_view base, std::string_view name) {
  std::string joined(base);
  joined += '/';
  joined += name;
  return cleanPath(joined);
}
