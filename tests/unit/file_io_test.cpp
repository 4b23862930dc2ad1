#include "file_io.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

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

}  // namespace
