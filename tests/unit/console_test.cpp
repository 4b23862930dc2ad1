#include "console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

namespace {

struct CaseMapping {
  const char* in;
  const char* out;
};

TEST(ConsoleLowerCase, UsesUnicodeSimpleCaseMapping) {
  const std::vector<CaseMapping> cases = {
      {"A", "a"},
      {"FASTİFY", "fastify"},  // capital I with dot maps to plain i
      {"ÄÖÜ", "äöü"},
      {"ΣΑΣ", "σασ"},  // no final-sigma rule in simple mapping
      {"ẞ", "ß"},
      {"Straße", "straße"},  // ß has no simple lower or upper change
      {"already", "already"},
      {"", ""},
      {"\xff\x41\xc3", "\xff\x61\xc3"},  // invalid bytes pass unchanged
  };
  for (const auto& c : cases) EXPECT_EQ(lowerCase(c.in), c.out) << c.in;
}

TEST(ConsoleTrim, RemovesUnicodeWhiteSpaceAtBothEnds) {
  const std::vector<CaseMapping> cases = {
      {" a ", "a"},
      {"\t\n\v\f\ra\r", "a"},
      {"\xc2\xa0\x61\xc2\xa0", "a"},             // no-break space
      {"\xc2\x85\x62", "b"},                     // next line
      {"\xe2\x80\x83\x63\xe3\x80\x80", "c"},     // em space, ideographic space
      {"\xe2\x80\xa8\x64\xe2\x80\xa9", "d"},     // line and paragraph separator
      {"a b", "a b"},                            // inside stays
      {"\xe2\x80\x8b\x61", "\xe2\x80\x8b\x61"},  // zero width space is not White_Space
      {"   ", ""},
      {"\xff ", "\xff"},
  };
  for (const auto& c : cases) EXPECT_EQ(trimSpace(c.in), c.out) << c.in;
}

TEST(ConsoleTrim, LowerTrimCombinesBoth) { EXPECT_EQ(lowerTrim("\xc2\xa0 FASTİFY \xc2\xa0"), "fastify"); }

// Feeds `input` to a reader through a pipe and collects the lines until
// the reader reports the end.
std::vector<std::string> readAll(const std::string& input, std::size_t maxLines = 100) {
  std::array<int, 2> fds{};
  EXPECT_EQ(::pipe(fds.data()), 0);
  // Write from a child so that inputs larger than the pipe buffer work.
  pid_t writer = ::fork();
  if (writer == 0) {
    ::close(fds[0]);
    std::size_t done = 0;
    while (done < input.size()) {
      ssize_t n = ::write(fds[1], input.data() + done, input.size() - done);
      if (n <= 0) ::_exit(1);
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  LineReader reader;
  reader.fd = fds[0];
  std::vector<std::string> lines;
  while (lines.size() < maxLines) {
    std::string line = readLine(reader);
    if (reader.ended && line.empty()) break;
    lines.push_back(line);
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(writer, &status, 0);
  return lines;
}

TEST(ConsoleReadLine, SplitsLinesAndDropsTheirEndings) {
  EXPECT_EQ(readAll("a\nb\r\n\nlast"), (std::vector<std::string>{"a", "b", "", "last"}));
  EXPECT_EQ(readAll("only\r"), (std::vector<std::string>{"only"}));
  EXPECT_EQ(readAll("x\r\r\n"), (std::vector<std::string>{"x\r"}));  // one carriage return only
  EXPECT_EQ(readAll(""), (std::vector<std::string>{}));
}

TEST(ConsoleReadLine, KeepsBytesUnchanged) {
  std::string line = std::string(" \tÄ\0b ", 7);
  EXPECT_EQ(readAll(line + "\n"), (std::vector<std::string>{line}));
}

TEST(ConsoleReadLine, OverLongLineGivesEmptyTextAndIsSkippedWhole) {
  std::string longest(kMaxLineBytes, 'x');
  std::string tooLong(kMaxLineBytes + 1, 'y');
  EXPECT_EQ(readAll(longest + "\nnext\n"), (std::vector<std::string>{longest, "next"}));
  EXPECT_EQ(readAll(tooLong + "\nnext\n"), (std::vector<std::string>{"", "next"}));
  EXPECT_EQ(readAll(std::string(1 << 20, 'z') + "\nnext"), (std::vector<std::string>{"", "next"}));
}

TEST(ConsoleReadLine, ReportsTheEndOfInputOnceSeen) {
  std::array<int, 2> fds{};
  ASSERT_EQ(::pipe(fds.data()), 0);
  ASSERT_EQ(::write(fds[1], "a\n", 2), 2);
  ::close(fds[1]);
  LineReader reader;
  reader.fd = fds[0];
  EXPECT_EQ(readLine(reader), "a");
  EXPECT_EQ(readLine(reader), "");
  EXPECT_TRUE(reader.ended);
  EXPECT_EQ(readLine(reader), "");
  ::close(fds[0]);
}

}  // namespace
