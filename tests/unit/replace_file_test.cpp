#include "replace_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/xattr.h>
#endif

#include <array>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

#include "path_seen.h"
#include "signals.h"
#include "support.h"

#if defined(PROJEKTSTART_WRAPPED_CALLS)
// The unit tests are linked with the program's calls of ftruncate and
// posix_fallocate routed through these (tests/CMakeLists.txt), so that a test
// can send a stop signal between the steps of an in-place write.
namespace {
enum class StopAt { Nowhere, AfterTheReservation, BeforeTheCut };
volatile StopAt stopAt = StopAt::Nowhere;  // set only in a death test's child
volatile bool stopSent = false;
}  // namespace

namespace {
// Runs once at the next fchmod of the program, which a replacement by rename
// makes of its new file before it writes and renames it.
std::function<void()> atNextFchmod;
}  // namespace

// NOLINTBEGIN(bugprone-reserved-identifier,readability-identifier-naming): the names the linker's --wrap gives
extern "C" int __real_fchmod(int fd, mode_t mode);
extern "C" int __wrap_fchmod(int fd, mode_t mode) {
  if (atNextFchmod) std::exchange(atNextFchmod, nullptr)();
  return __real_fchmod(fd, mode);
}

extern "C" int __real_ftruncate(int fd, off_t length);
extern "C" int __real_posix_fallocate(int fd, off_t offset, off_t length);

extern "C" int __wrap_ftruncate(int fd, off_t length) {
  if (stopAt == StopAt::BeforeTheCut) stopSent = ::kill(::getpid(), SIGTERM) == 0;
  return __real_ftruncate(fd, length);
}

extern "C" int __wrap_posix_fallocate(int fd, off_t offset, off_t length) {
  const int result = __real_posix_fallocate(fd, offset, length);
  if (stopAt == StopAt::AfterTheReservation) stopSent = ::kill(::getpid(), SIGTERM) == 0;
  return result;
}
// NOLINTEND(bugprone-reserved-identifier,readability-identifier-naming)
#endif

namespace {

using support::entriesIn;
using support::modeOf;
using support::readFile;
using support::ScratchDir;

// A file-size limit stands in for a full disk: the replacement runs in a
// child process held to `limit` bytes a file, which ends with status 7 when
// the write failed as `path`'s file-size failure.
[[noreturn]] void replaceBeyondTheLimit(const std::string& path, rlim_t limit) {
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit fileSize{};
  fileSize.rlim_cur = fileSize.rlim_max = limit;
  ::setrlimit(RLIMIT_FSIZE, &fileSize);
  Failure failure = replaceFileWhole(path, std::string(100, 'x'));
  std::_Exit(failure == "write " + path + ": File too large" ? 7 : 1);
}

TEST(ReplaceFileWhole, ReplacesContentAndKeepsPermissionBits) {
  ScratchDir dir;
  std::string path = dir / "file";
  std::ofstream(path) << "old content that is longer";
  ::chmod(path.c_str(), 0600);
  EXPECT_EQ(replaceFileWhole(path, "new"), std::nullopt);
  EXPECT_EQ(readFile(path), "new");
  EXPECT_EQ(modeOf(path), 0600u);
  EXPECT_EQ(entriesIn(dir.path).size(), 1u);
}

TEST(ReplaceFileWhole, NewFileGets0644LessTheMask) {
  ScratchDir dir;
  mode_t old = ::umask(022);
  EXPECT_EQ(replaceFileWhole(dir / "new", "x"), std::nullopt);
  ::umask(0);
  EXPECT_EQ(replaceFileWhole(dir / "new0", "x"), std::nullopt);
  ::umask(old);
  EXPECT_EQ(modeOf(dir / "new"), 0644u);
  EXPECT_EQ(modeOf(dir / "new0"), 0644u);
}

TEST(ReplaceFileWhole, ReplacesTheFileALinkPointsTo) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "real");
  std::ofstream(dir / "real/target") << "old";
  std::filesystem::create_symlink("real/target", dir / "link");
  std::filesystem::create_symlink("real/missing", dir / "dangling");
  EXPECT_EQ(replaceFileWhole(dir / "link", "new"), std::nullopt);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));
  EXPECT_EQ(readFile(dir / "real/target"), "new");
  EXPECT_EQ(replaceFileWhole(dir / "dangling", "made"), std::nullopt);
  EXPECT_EQ(readFile(dir / "real/missing"), "made");
}

TEST(ReplaceFileWhole, FailuresLeaveTheOldFileWholeAndNoTemporaryFile) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "Dockerfile");
  EXPECT_EQ(replaceFileWhole(dir / "Dockerfile", "x"), "open " + dir / "Dockerfile" + ": Is a directory");
  EXPECT_EQ(replaceFileWhole(dir / "missing/file", "x"),
            "open " + dir / "missing/file" + ": No such file or directory");

  std::string path = dir / "package.json";
  std::ofstream(path) << "{\"old\": true}";
  EXPECT_EXIT(replaceBeyondTheLimit(path, 4), ::testing::ExitedWithCode(7), "");
  EXPECT_EQ(readFile(path), "{\"old\": true}");
  EXPECT_EQ(entriesIn(dir.path).size(), 2u) << "only Dockerfile and package.json";
}

// Lays a FIFO, a link to one, a link to a device or a socket at `path`.
void makeSpecialFile(std::string_view kind, const std::string& path) {
  if (kind == "a link to /dev/null") {
    ASSERT_EQ(::symlink("/dev/null", path.c_str()), 0);
  } else if (kind == "a socket") {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(socket);
  } else if (kind == "a link to a FIFO") {
    ASSERT_EQ(::mkfifo((path + ".fifo").c_str(), 0644), 0);
    ASSERT_EQ(::symlink((path + ".fifo").c_str(), path.c_str()), 0);
  } else {
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  }
}

// What is neither a regular file nor missing is refused at once and never
// written into: a FIFO without a reader would have the open wait for one,
// one with a reader and a device would take the bytes. The link to it stays
// and nothing appears beside it.
TEST(ReplaceFileWhole, RefusesWhatIsNoRegularFileWithoutWaitingOrWritingIntoIt) {
  for (std::string_view kind : {"a FIFO", "a link to a FIFO", "a link to /dev/null", "a socket"}) {
    SCOPED_TRACE(kind);
    ScratchDir dir;
    const std::string path = dir / "Dockerfile";
    makeSpecialFile(kind, path);
    const auto before = entriesIn(dir.path);
    EXPECT_EQ(replaceFileWhole(path, "FROM nothing\n"), "open " + path + ": not a regular file");
    EXPECT_EQ(entriesIn(dir.path), before);
  }

  // A reader at the FIFO's other end gets nothing.
  ScratchDir dir;
  const std::string fifo = dir / "docker-compose.yml";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(replaceFileWhole(fifo, "services:\n"), "open " + fifo + ": not a regular file");
  std::array<char, 16> got{};
  EXPECT_EQ(::read(reader, got.data(), got.size()), 0) << "no writer ever opened it";
  ::close(reader);
}

// Whether the file is replaced by rename (one name) or written in place (a
// second name), a new content that does not fit leaves the old one whole.
TEST(ReplaceFileWhole, ANewContentThatDoesNotFitLeavesTheOldFileWhole) {
  for (bool secondName : {false, true}) {
    SCOPED_TRACE(secondName ? "in place" : "by rename");
    ScratchDir dir;
    const std::string path = dir / "package.json";
    std::ofstream(path) << "{\"old\": true}";
    if (secondName) {
      ASSERT_EQ(::link(path.c_str(), (dir / "package.json.kept").c_str()), 0);
    }
    EXPECT_EXIT(replaceBeyondTheLimit(path, 64), ::testing::ExitedWithCode(7), "");
    EXPECT_EQ(readFile(path), "{\"old\": true}");
    EXPECT_EQ(entriesIn(dir.path).size(), secondName ? 2u : 1u) << "no temporary file";
  }
}

// Written in place, a shorter or longer content replaces the old one
// exactly: nothing of the old is left past the new end.
TEST(ReplaceFileWhole, InPlaceTheNewContentIsAllThereIs) {
  for (const char* content : {"short", "a content longer than the old one was"}) {
    ScratchDir dir;
    const std::string path = dir / "Dockerfile";
    std::ofstream(path) << "the old content";
    ASSERT_EQ(::link(path.c_str(), (dir / "Dockerfile.kept").c_str()), 0);
    EXPECT_EQ(replaceFileWhole(path, content), std::nullopt);
    EXPECT_EQ(readFile(path), content);
    EXPECT_EQ(readFile(dir / "Dockerfile.kept"), content);
  }
}

#if defined(__linux__)
TEST(ReplaceFileWhole, AFileWithAnAttributeIsWrittenInPlace) {
  ScratchDir dir;
  const std::string path = dir / "Dockerfile";
  std::ofstream(path) << "old";
  if (::setxattr(path.c_str(), "user.projektstart.test", "kept", 4, 0) != 0) {
    GTEST_SKIP() << "this file system takes no user attributes";
  }
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  EXPECT_EQ(replaceFileWhole(path, "new"), std::nullopt);
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  std::array<char, 8> value{};
  EXPECT_EQ(::getxattr(path.c_str(), "user.projektstart.test", value.data(), value.size()), 4);
  EXPECT_EQ(readFile(path), "new");
}
#endif

#if defined(PROJEKTSTART_WRAPPED_CALLS)
// SIGTERM between the steps of an in-place write (a second name keeps the
// file from being replaced by rename) waits until the file is whole: the
// process ends by it, with the new content and nothing of the old. A shorter
// content would otherwise leave the old one's end behind it, a longer one
// the old content padded with the reservation's zeros.
TEST(ReplaceFileWhole, AStopSignalDuringAnInPlaceWriteWaitsUntilTheFileIsWhole) {
  struct Case {
    const char* what;
    StopAt at;
    std::size_t oldSize;
    std::size_t newSize;
  };
  const std::vector<Case> cases = {
      {"shorter, sent before the cut", StopAt::BeforeTheCut, 5000, 707},
      {"longer, sent after the reservation", StopAt::AfterTheReservation, 707, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string path = dir / "Dockerfile";
    std::ofstream(path) << std::string(c.oldSize, 'o');
    ASSERT_EQ(::link(path.c_str(), (dir / "Dockerfile.kept").c_str()), 0);
    const std::string content(c.newSize, 'n');
    auto stopDuringTheWrite = [&] {
      installSignalHandling();
      stopAt = c.at;
      Failure failure = replaceFileWhole(path, content);
      std::_Exit(!stopSent ? 8 : failure ? 9 : 0);
    };
    EXPECT_EXIT(stopDuringTheWrite(), ::testing::KilledBySignal(SIGTERM), "");
    for (const std::string& name : {path, dir / "Dockerfile.kept"}) {
      const std::string now = readFile(name);
      const auto newBytes = now.find_first_not_of('n');
      EXPECT_TRUE(now == content) << name << ": " << now.size() << " bytes, the first "
                                  << (newBytes == std::string::npos ? now.size() : newBytes) << " of them new";
    }
  }
}
#endif

// Only while the file is the one seen: what changed it since, before the
// write or while the new content is being written beside it, stays, and
// nothing of the new file is left behind.
TEST(ReplaceSeenFileWhole, ReplacesOnlyTheFileSeen) {
  struct Case {
    std::string what;
    std::function<void(const std::string&)> change;
    bool duringTheWrite;
    std::string holds;  // what the file then holds
  };
  auto renameOver = [](const std::string& path) {
    std::ofstream(path + ".new") << "them";
    std::filesystem::rename(path + ".new", path);
  };
  auto writeInto = [](const std::string& path) { std::ofstream(path, std::ios::trunc) << "theirs"; };
  auto remove = [](const std::string& path) { std::filesystem::remove(path); };
  auto nothing = [](const std::string& /*path*/) {};
  const std::vector<Case> cases = {
    {"nothing changed", nothing, false, "new"},
    {"renamed over before", renameOver, false, "them"},
    {"written into before", writeInto, false, "theirs"},
    {"removed before", remove, false, ""},
#if defined(PROJEKTSTART_WRAPPED_CALLS)
    {"renamed over during the write", renameOver, true, "them"},
    {"written into during the write", writeInto, true, "theirs"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string path = dir / "file";
    std::ofstream(path) << "mine";
    const PathSeen seen = lookAt(path);
    if (c.duringTheWrite) {
#if defined(PROJEKTSTART_WRAPPED_CALLS)
      atNextFchmod = [&] { c.change(path); };
#endif
    } else {
      c.change(path);
    }
    bool refused = false;
    EXPECT_EQ(replaceSeenFileWhole(path, "new", seen, refused), std::nullopt);
    EXPECT_EQ(refused, c.holds != "new");
    EXPECT_EQ(readFile(path), c.holds);
    EXPECT_EQ(entriesIn(dir.path), c.holds.empty() ? std::set<std::string>{} : std::set<std::string>{"file"});
  }
}

#if defined(PROJEKTSTART_WRAPPED_CALLS)
// The plain replacement replaces whatever is there when it renames: a run
// that keeps to no plan writes as it always did.
TEST(ReplaceFileWhole, ReplacesAFileRenamedOverItDuringTheWrite) {
  ScratchDir dir;
  const std::string path = dir / "file";
  std::ofstream(path) << "mine";
  atNextFchmod = [&] {
    std::ofstream(path + ".new") << "them";
    std::filesystem::rename(path + ".new", path);
  };
  EXPECT_EQ(replaceFileWhole(path, "new"), std::nullopt);
  EXPECT_EQ(readFile(path), "new");
}
#endif

// A file with a second name is written in place, into the very file that
// was opened and found to be the one seen.
TEST(ReplaceSeenFileWhole, WritesInPlaceIntoTheFileSeen) {
  ScratchDir dir;
  const std::string path = dir / "file";
  std::ofstream(path) << "mine";
  std::filesystem::create_hard_link(path, dir / "other-name");
  bool refused = true;
  EXPECT_EQ(replaceSeenFileWhole(path, "new", lookAt(path), refused), std::nullopt);
  EXPECT_FALSE(refused);
  EXPECT_EQ(readFile(dir / "other-name"), "new");
}

}  // namespace
