#include "new_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "file_io.h"
#include "paths.h"
#include "signals.h"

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
