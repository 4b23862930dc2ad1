#pragma once
/// What a status query of a path saw, following symbolic links, kept so that
/// a later step can tell whether the path still holds what was seen. The plan
/// (planner.h) keeps one for each path it names; the doer (doer.h) holds the
/// run to it.
///
/// A file is the same file while it has the same device, inode, size, time of
/// last modification and time of last status change. Comparing these costs
/// one status query and reads nothing of the user's file; a file renamed over
/// the name has another inode, and every write changes both times, of which
/// the status change time cannot be set back by the writer. What it cannot
/// see is a write of the same size within one tick of the file system's clock
/// right after the query; a content hash would see that too, but would have
/// to read every file twice, including ones that are no regular files.

#include <sys/stat.h>

#include <cstdint>
#include <string>

struct PathSeen {
  enum class Kind {
    Missing,  // the query failed with "no such file or directory"
    File,     // a regular file
    Folder,
    Other,    // a FIFO, a device, a socket
    Unknown,  // the query failed otherwise; Failure says why
  };
  Kind What = Kind::Missing;
  std::string Failure;  // Unknown: the system's reason, such as "Not a directory"
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  std::int64_t Size = 0;
  std::int64_t ModifiedNs = 0;
  std::int64_t ChangedNs = 0;

  /// Something is at the path.
  [[nodiscard]] bool there() const { return What == Kind::File || What == Kind::Folder || What == Kind::Other; }
};

/// What is in the way at a path that a step cannot lay its file or folder
/// down at (a folder, a file, something else, a failed query), worded as the
/// plan says it ("dort ist ein Ordner") or as a run says it once it is there
/// ("ist ein Ordner").
enum class Wording { Plan, Run };
std::string describe(const PathSeen& seen, Wording wording);

/// Queries `path`, following symbolic links.
PathSeen lookAt(const std::string& path);

/// What `status` says of a file that is there.
PathSeen seenFrom(const struct stat& status);

/// True when `now` is the very file `seen`, unchanged.
bool sameFile(const PathSeen& seen, const PathSeen& now);

/// As sameFile, but without the status change time, which a rename of the
/// file changes too.
bool sameFileRenamed(const PathSeen& seen, const PathSeen& now);
