#include "file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string systemFailure(std::string_view operation, std::string_view path, int errnum) {
  std::string text(operation);
  text += ' ';
  text += path;
  text += ": ";
  text += std::strerror(errnum);
  return text;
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

namespace {

bool isRegularOrFolder(mode_t mode) { return S_ISREG(mode) || S_ISDIR(mode); }

Failure notARegularFile(const std::string& path) { return "open " + path + ": not a regular file"; }

}  // namespace

OpenedFile openExistingFile(const std::string& path, int flags) {
  OpenedFile file;
  // Opening alone sets some devices going (a tape rewinds, a watchdog
  // starts), so what the status shows to be one is not opened at all.
  struct stat named {};
  if (::stat(path.c_str(), &named) == 0 && !isRegularOrFolder(named.st_mode)) {
    file.failure = notARegularFile(path);
    return file;
  }
  // Without waiting for the other end of a FIFO put there meanwhile; with
  // no reader, a FIFO opened for writing fails with ENXIO instead.
  file.fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
  if (file.fd < 0) {
    const int error = errno;
    file.missing = error == ENOENT;
    if (error == ENXIO && ::stat(path.c_str(), &named) == 0 && !isRegularOrFolder(named.st_mode)) {
      file.failure = notARegularFile(path);
    } else {
      file.failure = systemFailure("open", path, error);
    }
    return file;
  }
  // Once open, it blocks again as a file does.
  if (::fstat(file.fd, &file.status) != 0 || ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    file.failure = systemFailure("open", path, errno);
  } else if (!isRegularOrFolder(file.status.st_mode)) {
    file.failure = notARegularFile(path);
  }
  if (file.failure) {
    ::close(file.fd);
    file.fd = -1;
  }
  return file;
}
