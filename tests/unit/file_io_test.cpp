#include "file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support.h"

namespace {

// A pipe takes far less than this at once, so the bytes go in several
// writes; all of them arrive, in order.
TEST(WriteAllBytes, WritesEverythingThroughPartialWrites) {
  std::array<int, 2> ends{};
  ASSERT_EQ(::pipe(ends.data()), 0);
  std::string content;
  for (int k = 0; content.size() < (1u << 20); ++k) content += std::to_string(k) + ',';
  std::string received;
  std::thread reader([&] {
    std::array<char, 4096> chunk{};
    for (ssize_t n = 0; (n = ::read(ends[0], chunk.data(), chunk.size())) > 0;) {
      received.append(chunk.data(), static_cast<std::size_t>(n));
    }
  });
  EXPECT_EQ(writeAllBytes(ends[1], content, "the pipe"), std::nullopt);
  ::close(ends[1]);
  reader.join();
  ::close(ends[0]);
  EXPECT_EQ(received, content);
}

TEST(WriteAllBytes, AFailureNamesTheWriteThePathAndTheReason) {
  std::array<int, 2> ends{};
  ASSERT_EQ(::pipe(ends.data()), 0);
  ::close(ends[0]);
  auto* previous = ::signal(SIGPIPE, SIG_IGN);
  EXPECT_EQ(writeAllBytes(ends[1], "x", "standard output"), "write standard output: Broken pipe");
  ::signal(SIGPIPE, previous);
  ::close(ends[1]);
  EXPECT_EQ(systemFailure("open", "Dockerfile", ENOENT), "open Dockerfile: No such file or directory");
}

// Each kind at a path, opened for reading and for writing: what is no
// regular file or folder is refused without waiting, a missing file is told
// apart, and what is opened blocks again as a file does.
TEST(OpenExistingFile, OpensFilesAndFoldersAndRefusesOtherKinds) {
  support::ScratchDir dir;
  std::ofstream(dir / "file") << "text";
  ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("/dev/null", (dir / "device").c_str()), 0);
  struct Case {
    std::string path;
    int flags;
    std::string failure;  // empty for an open file
    bool missing;
  };
  const std::vector<Case> cases = {
      {dir / "file", O_RDONLY, "", false},
      {dir / "file", O_WRONLY, "", false},
      {dir / "folder", O_RDONLY, "", false},
      {dir / "folder", O_WRONLY, "open " + dir / "folder" + ": Is a directory", false},
      {dir / "absent", O_WRONLY, "open " + dir / "absent" + ": No such file or directory", true},
      {dir / "fifo", O_RDONLY, "open " + dir / "fifo" + ": not a regular file", false},
      {dir / "fifo", O_WRONLY, "open " + dir / "fifo" + ": not a regular file", false},
      {dir / "device", O_RDONLY, "open " + dir / "device" + ": not a regular file", false},
      {dir / "device", O_WRONLY, "open " + dir / "device" + ": not a regular file", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.flags == O_RDONLY ? " for reading" : " for writing"));
    OpenedFile file = openExistingFile(c.path, c.flags);
    EXPECT_EQ(file.missing, c.missing);
    if (c.failure.empty()) {
      ASSERT_EQ(file.failure, std::nullopt);
      ASSERT_GE(file.fd, 0);
      EXPECT_EQ(::fcntl(file.fd, F_GETFL) & O_NONBLOCK, 0);
      EXPECT_EQ(::fcntl(file.fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
      ::close(file.fd);
    } else {
      EXPECT_EQ(file.failure, c.failure);
      EXPECT_EQ(file.fd, -1);
    }
  }
}

}  // namespace
