#pragma once
/// One run at a time in a folder. A run holds an exclusive lock on the
/// project folder from before its first question until it ends, so that a
/// second run started there meanwhile stops before it asks, runs or writes
/// anything, instead of interleaving its commands and files with the first's.
///
/// The lock is an flock on an open descriptor of the folder itself: it leaves
/// no file behind, the system drops it whenever the process ends, however it
/// ends, and the descriptor is close-on-exec, so that no child (npm, or a
/// server it starts and leaves running) holds it on after the run. Where the
/// platform has no flock, or its flock refuses folders, the lock is a record
/// lock (fcntl) on the file kLockFileName in the folder, which the run
/// removes again however it ends: at a normal end, on a stop signal, and on
/// every way out at once (a fatal failure, a stop for want of input; see
/// signals.h and stopping.h). Only a run that is killed (SIGKILL) or crashes
/// leaves it, unlocked, and the next run takes it as its own.
///
/// A folder that can be locked in neither way (one the user may not read nor
/// write) is not locked: the run goes on without the lock.
///
/// Neither lock reaches through a second view of the same folder that a FUSE
/// file system gives (bindfs): to the system, the view's folder and files
/// are other files on another device (even where they show the originals'
/// inode numbers), locked apart from the originals, and nothing in the view
/// tells which folder it shows. bindfs
/// passes locks of files on only when asked to (--enable-lock-forwarding),
/// and those of folders never; a run in the view is not turned away.

#include <string_view>

/// The file of the record lock, where flock cannot lock the folder.
inline constexpr std::string_view kLockFileName = ".projektstart.lock";

/// The lock on the current folder, held until it is destroyed or the process
/// ends.
class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  enum class Outcome {
    Held,         // this run holds the lock
    HeldByOther,  // another process holds it: another run works here
    NotLockable,  // the folder can be locked in neither way
  };

  /// Takes the lock on the current folder without waiting: flock on the
  /// folder where it can, else the record lock.
  Outcome take();

  /// The two ways on their own, for the tests.
  Outcome takeByFlock();
  Outcome takeByRecordLock();

 private:
  int fd = -1;
  bool lockFileIsOurs = false;  // the record lock's file is to be removed at the end
};

/// The line with which a second run stops.
inline constexpr std::string_view kFolderBusy =
    "projektstart: in diesem Ordner läuft schon ein projektstart; nichts wurde geändert. Abbruch.\n";
