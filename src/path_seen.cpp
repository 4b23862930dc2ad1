#include "path_seen.h"

#include <cerrno>
#include <cstring>

namespace {

std::int64_t nanoseconds(const struct timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + static_cast<std::int64_t>(time.tv_nsec);
}

}  // namespace

PathSeen seenFrom(const struct stat& status) {
  PathSeen seen;
  if (S_ISREG(status.st_mode)) {
    seen.What = PathSeen::Kind::File;
  } else if (S_ISDIR(status.st_mode)) {
    seen.What = PathSeen::Kind::Folder;
  } else {
    seen.What = PathSeen::Kind::Other;
  }
  seen.Device = static_cast<std::uint64_t>(status.st_dev);
  seen.Inode = static_cast<std::uint64_t>(status.st_ino);
  seen.Size = static_cast<std::int64_t>(status.st_size);
#if defined(__APPLE__)
  seen.ModifiedNs = nanoseconds(status.st_mtimespec);
  seen.ChangedNs = nanoseconds(status.st_ctimespec);
#else
  seen.ModifiedNs = nanoseconds(status.st_mtim);
  seen.ChangedNs = nanoseconds(status.st_ctim);
#endif
  return seen;
}

PathSeen lookAt(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) return seenFrom(status);
  PathSeen seen;
  if (errno != ENOENT) {
    seen.What = PathSeen::Kind::Unknown;
    seen.Failure = std::strerror(errno);
  }
  return seen;
}

bool sameFileRenamed(const PathSeen& seen, const PathSeen& now) {
  return seen.there() && now.What == seen.What && now.Device == seen.Device && now.Inode == seen.Inode &&
         now.Size == seen.Size && now.ModifiedNs == seen.ModifiedNs;
}

bool sameFile(const PathSeen& seen, const PathSeen& now) {
  return sameFileRenamed(seen, now) && now.ChangedNs == seen.ChangedNs;
}

std::string describe(const PathSeen& seen, Wording wording) {
  const bool plan = wording == Wording::Plan;
  if (seen.What == PathSeen::Kind::Unknown) {
    return (plan ? "Abfrage scheitert: " : "lässt sich nicht abfragen: ") + seen.Failure;
  }
  std::string text = plan ? "dort ist " : "ist ";
  if (seen.What == PathSeen::Kind::Folder) return text + "ein Ordner";
  if (seen.What == PathSeen::Kind::File) return text + "eine Datei";
  return text + "kein Ordner";
}
