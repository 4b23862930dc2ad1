#include "disk.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string_view directoryOf(std::string_view path) {
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string_view lastElement(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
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

std::string systemFailure(std::string_view operation, std::string_view path, int errnum) {
  std::string text(operation);
  text += ' ';
  text += path;
  text += ": ";
  text += std::strerror(errnum);
  return text;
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

Failure replaceFileWhole(const std::string& path, std::string_view content) {
  std::string target;
  if (auto failure = resolveLinks(path, target)) return failure;

  struct stat status {};
  bool existed = ::stat(target.c_str(), &status) == 0;
  if (existed && S_ISDIR(status.st_mode)) return systemFailure("open", path, EISDIR);

  std::string directory(directoryOf(target));
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary = directory + "/." + std::string(lastElement(target)) + ".projektstart-" +
                std::to_string(::getpid()) + "-" + std::to_string(attempt);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && (errno != EEXIST || attempt > 100)) return systemFailure("open", path, errno);
  }

  auto abandon = [&](Failure failure) {
    ::unlink(temporary.c_str());
    return failure;
  };
  if (existed && ::fchmod(fd, status.st_mode & 07777) != 0) {
    int error = errno;
    ::close(fd);
    return abandon(systemFailure("chmod", path, error));
  }
  if (auto failure = writeAllBytes(fd, content, path)) {
    ::close(fd);
    return abandon(failure);
  }
  if (::close(fd) != 0) return abandon(systemFailure("close", path, errno));
  if (::rename(temporary.c_str(), target.c_str()) != 0) return abandon(systemFailure("rename", path, errno));
  return std::nullopt;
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
