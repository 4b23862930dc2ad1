#include "disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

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
    file.fd = ::open(file.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (file.fd >= 0) return std::nullopt;
    if (errno != EEXIST || attempt >= 100) {
      int error = errno;
      file.temporary.clear();
      return systemFailure("open", path, error);
    }
  }
}

void abandonNewFile(NewFile& file) {
  if (file.fd >= 0) ::close(file.fd);
  if (!file.temporary.empty()) ::unlink(file.temporary.c_str());
  file = NewFile{};
}

Failure publishNewFile(NewFile& file, const std::string& path) {
  int fd = file.fd;
  file.fd = -1;
  if (::close(fd) != 0) {
    int error = errno;
    abandonNewFile(file);
    return systemFailure("close", path, error);
  }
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
    file = NewFile{};
    return std::nullopt;
  }
  ::unlink(file.temporary.c_str());
  file = NewFile{};
  return std::nullopt;
}

namespace {

// Writes `content` into the new file and renames it to its final name, over
// whatever is there; on failure nothing is left behind.
Failure writeAndRename(NewFile& file, std::string_view content, const std::string& path) {
  Failure failure = writeAllBytes(file.fd, content, path);
  if (!failure) {
    int fd = file.fd;
    file.fd = -1;
    if (::close(fd) != 0) failure = systemFailure("close", path, errno);
  }
  if (!failure && ::rename(file.temporary.c_str(), file.target.c_str()) != 0) {
    failure = systemFailure("rename", path, errno);
  }
  if (failure) abandonNewFile(file);
  return failure;
}

// Truncates the file open as `fd` (unless it is no regular file, which was
// opened truncating) and writes `content` into it; the file stays the same
// file, with its links, owner and group.
Failure writeInPlace(int fd, bool regular, std::string_view content, const std::string& path) {
  Failure failure;
  if (regular && ::ftruncate(fd, 0) != 0) failure = systemFailure("truncate", path, errno);
  if (!failure) failure = writeAllBytes(fd, content, path);
  if (::close(fd) != 0 && !failure) failure = systemFailure("close", path, errno);
  return failure;
}

// A new file beside the old one, renamed over it. False when the new file
// would not be the same to its users as the old one updated in place: the
// folder takes no new file, or the new file gets another owner or group.
bool replaceByRename(const std::string& target, const struct stat& old, std::string_view content,
                     const std::string& path, Failure& failure) {
  NewFile file;
  if (openNewFile(target, 0644, file)) return false;
  struct stat made {};
  if (::fstat(file.fd, &made) != 0 || made.st_uid != old.st_uid || made.st_gid != old.st_gid) {
    abandonNewFile(file);
    return false;
  }
  if (::fchmod(file.fd, old.st_mode & 07777) != 0) {
    failure = systemFailure("chmod", path, errno);
    abandonNewFile(file);
    return true;
  }
  failure = writeAndRename(file, content, path);
  return true;
}

}  // namespace

Failure replaceFileWhole(const std::string& path, std::string_view content) {
  std::string target;
  if (auto failure = resolveLinks(path, target)) return failure;

  struct stat status {};
  if (::stat(target.c_str(), &status) != 0) {
    // A new file: written whole beside its name, then renamed to it.
    NewFile file;
    if (auto failure = openNewFile(path, 0644, file)) return failure;
    return writeAndRename(file, content, path);
  }
  if (S_ISDIR(status.st_mode)) return systemFailure("open", path, EISDIR);

  // Opening for writing, without truncating yet, fails where an update in
  // place would fail: a file the user may not write stays untouched.
  const int truncateNow = S_ISREG(status.st_mode) ? 0 : O_TRUNC;
  int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | truncateNow);
  if (fd < 0) return systemFailure("open", path, errno);
  if (S_ISREG(status.st_mode) && status.st_nlink == 1) {
    Failure failure;
    if (replaceByRename(target, status, content, path, failure)) {
      ::close(fd);
      return failure;
    }
  }
  // Another name links to the file, it belongs to someone else, its folder
  // takes no new file, or it is no regular file: update it in place.
  return writeInPlace(fd, S_ISREG(status.st_mode), content, path);
}

Failure readWholeFile(const std::string& path, std::string& content) {
  content.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return systemFailure("open", path, errno);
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
