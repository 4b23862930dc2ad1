#pragma once
/// What every test suite, the fuzz targets and the benchmarks share: a
/// scratch folder (also as the working directory), small ways to read, write
/// and look at files, a port held by a listening socket, and the stand-in
/// npm, npx and rm.
///
/// None of it needs GoogleTest: a helper that cannot do its work throws
/// std::runtime_error, which the test framework or libFuzzer reports.

#include <sys/types.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace support {

/// A fresh folder below the system's temporary folder, named after `kind`
/// (projektstart-KIND-XXXXXX), removed with everything in it at the end,
/// whatever a test did to the permissions inside.
struct ScratchDir {
  std::string path;
  explicit ScratchDir(const std::string& kind = "test");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ScratchDir(ScratchDir&&) = delete;
  ScratchDir& operator=(ScratchDir&&) = delete;
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

/// A fresh scratch folder that is the working directory while it lives; the
/// old working directory comes back at the end. `path` is the folder as the
/// system names it (no symbolic link on the way), as getcwd reports it.
struct WorkingFolder {
  ScratchDir dir;
  std::string path;
  std::string previous;
  WorkingFolder();
  ~WorkingFolder();
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

/// The whole content of the file at `path`; empty when it cannot be read.
std::string readFile(const std::string& path);
/// Replaces the file at `path` with `content`.
void writeFile(const std::string& path, const std::string& content);
/// Whether anything, a dangling symbolic link included, is at `path`.
bool exists(const std::string& path);
/// A regular file at `path` itself, not behind a symbolic link.
bool isRegularFile(const std::string& path);
bool isSymlink(const std::string& path);
/// The permission bits of what `path` leads to.
mode_t modeOf(const std::string& path);
/// The names of the entries of the folder `dir`.
std::set<std::string> entriesIn(const std::string& dir);

/// Whether this run rewrites the golden files instead of comparing with
/// them: PROJEKTSTART_UPDATE_GOLDEN is set, not empty and not "0" (the
/// update_golden_templates target sets it).
bool updatingGoldenFiles();
/// Empty when the texts are the same, else the first line that differs: its
/// number and both versions, each in quotes with tabs and other control
/// characters spelled out ("(end of text)" past the last line; a text that
/// ends with a line end has an empty last line).
std::string firstDifference(std::string_view expected, std::string_view actual);

/// The texts one after another in one string, where a + b + c would make a
/// string for each +.
template <typename... Texts>
std::string concat(const Texts&... texts) {
  std::string out;
  ((out += texts), ...);
  return out;
}

/// A TCP port that a listening socket of this process holds until the end of
/// its life. Dual stack: the IPv6 wildcard address that takes IPv4 too, as a
/// server on both would; or the IPv4 wildcard address alone.
struct HeldPort {
  enum class Stack { kDual, kIpv4 };
  int fd = -1;
  std::int64_t port = 0;
  explicit HeldPort(Stack stack = Stack::kDual);
  ~HeldPort();
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;
  HeldPort(HeldPort&&) = delete;
  HeldPort& operator=(HeldPort&&) = delete;
};

/// A port that was free a moment ago: the one the system picked for a
/// HeldPort, released again. For a test that gives a port as an option
/// which the program must find free; that another process takes the same
/// one meanwhile is a rare chance among the system's many ports.
std::int64_t freePort();

/// The one stand-in for npm, npx and rm (tests/support/standin.sh): it
/// appends its name and arguments, tab-separated, as one line to
/// $STANDIN_LOG, and more as the script describes.
std::string standInScript();
/// Puts copies of the stand-in under the given names into `dir`, which is
/// made when missing.
void makeStandIns(const std::string& dir, const std::vector<std::string>& names);
/// The lines of a stand-in log: one entry per call, the program's name
/// followed by its arguments.
std::vector<std::vector<std::string>> readStandInLog(const std::string& logPath);

/// Sets SIGINT, SIGTERM, SIGHUP and SIGQUIT to their default action, as a
/// program started from a terminal has them. A test of how the program
/// handles them calls it first: a test program started in the background
/// of a shell script inherits SIGINT and SIGQUIT ignored, which the program
/// rightly leaves ignored.
void stopSignalsAtTheirDefault();

}  // namespace support
