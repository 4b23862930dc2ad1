/*
 * Builds a folder path from the top down by recursion and reads a file in chunks until end of
 * file, handing each system error back as a Failure.
 */
#include "disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

Failure makeDirectories(const std::string& path, unsigned mode) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return std::nullopt;
    // The stat succeeded, so errno holds no reason and ENOTDIR is supplied here.
    return systemFailure("mkdir", path, ENOTDIR);
  }
  // Make the parent first, then this one.
  std::string_view trimmed(path);
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
  auto slash = trimmed.rfind('/');
  // For "a/b//" the parent is "a"; "/a" and "a" have none to make, which ends the recursion.
  if (slash != std::string_view::npos && slash > 0) {
    std::string parent(trimmed.substr(0, slash));
    if (auto failure = makeDirectories(parent, mode)) return failure;
  }
  if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0) {
    // Saved because the lstat below may overwrite errno.
    int error = errno;
    // Made meanwhile, or a trailing "." component: fine if it is a directory now.
    if (::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return std::nullopt;
    return systemFailure("mkdir", path, error);
  }
  return std::nullopt;
}

Failure readWholeFile(const std::string& path, std::string& content) {
  // Cleared before opening, so a failed open leaves it empty; a failed read leaves the bytes read
  // so far.
  content.clear();
  OpenedFile file = openExistingFile(path, O_RDONLY);
  if (file.failure) return file.failure;
  std::array<char, 65536> chunk{};
  for (;;) {
    ssize_t n = ::read(file.fd, chunk.data(), chunk.size());
    if (n > 0) {
      content.append(chunk.data(), static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Taken before close can change errno; 0 means end of file.
    int error = n < 0 ? errno : 0;
    ::close(file.fd);
    // A folder fails here, at the read.
    if (error != 0) return systemFailure("read", path, error);
    return std::nullopt;
  }
}
