// A file system whose flock refuses folders, as NFS and some FUSE file
// systems do, for a program that this library is preloaded into
// (LD_PRELOAD): every flock fails with ENOLCK, so that the program takes its
// folder lock the other way. Built for the end-to-end tests on Linux only.

#include <cerrno>

extern "C" int flock(int /*fd*/, int /*operation*/) {
  errno = ENOLCK;
  return -1;
}
