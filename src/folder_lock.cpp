#include "folder_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "signals.h"

#if __has_include(<sys/file.h>)
#include <sys/file.h>
#endif

FolderLock::~FolderLock() {
  if (fd < 0) return;
  // Removed while still locked: a run that opened the file meanwhile finds
  // its name gone once it has the lock, and takes it anew.
  if (lockFileIsOurs) {
    const StopSignalsHeld held;
    ::unlink(std::string(kLockFileName).c_str());
    forgetLockFile();
  }
  ::close(fd);
}

FolderLock::Outcome FolderLock::take() {
  const Outcome byFlock = takeByFlock();
  if (byFlock != Outcome::NotLockable) return byFlock;
  return takeByRecordLock();
}

FolderLock::Outcome FolderLock::takeByFlock() {
#if defined(LOCK_EX) && defined(LOCK_NB)
  int folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return Outcome::NotLockable;
  int result = 0;
  do {
    result = ::flock(folder, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    fd = folder;
    return Outcome::Held;
  }
  const bool busy = errno == EWOULDBLOCK;
  ::close(folder);
  return busy ? Outcome::HeldByOther : Outcome::NotLockable;
#else
  return Outcome::NotLockable;
#endif
}

FolderLock::Outcome FolderLock::takeByRecordLock() {
  const std::string name(kLockFileName);
  for (int attempt = 0; attempt < 100; ++attempt) {
    // From making the file until it is noted for removal, a stop signal
    // would leave it behind.
    const StopSignalsHeld held;
    bool made = true;
    int file = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (file < 0 && errno == EEXIST) {
      made = false;
      file = ::open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
      // Removed by the run before between the two opens.
      if (file < 0 && errno == ENOENT) continue;
    }
    if (file < 0) return Outcome::NotLockable;
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    int result = 0;
    do {
      result = ::fcntl(file, F_SETLK, &whole);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
      const bool busy = errno == EACCES || errno == EAGAIN;
      // A file made here that locks nothing is of no use to anyone.
      if (made && !busy) ::unlink(name.c_str());
      ::close(file);
      return busy ? Outcome::HeldByOther : Outcome::NotLockable;
    }
    // The run before may have removed the name between our open and our
    // lock: then the lock is on a file no other run will find.
    struct stat locked {};
    struct stat named {};
    if (::fstat(file, &locked) == 0 && ::lstat(name.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
        locked.st_ino == named.st_ino) {
      fd = file;
      lockFileIsOurs = true;
      noteLockFile(name.c_str());
      return Outcome::Held;
    }
    ::close(file);
  }
  return Outcome::NotLockable;
}
