#include "console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "stopping.h"
#include "support.h"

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

namespace {

// What a message shows of a path or a failure text: the terminal never
// gets a control character to obey, and everything else is shown as it is.
TEST(ConsoleEscapeControls, ShowsControlCharactersAsEscapesAndAllElseUnchanged) {
  const std::vector<CaseMapping> cases = {
      {"", ""},
      {"/tmp/shop/.vscode/tasks.json: No such file or directory",
       "/tmp/shop/.vscode/tasks.json: No such file or directory"},
      {"/tmp/Müller € 日本/a\\b \"q\"", "/tmp/Müller € 日本/a\\b \"q\""},        // printable UTF-8, backslash, quotes
      {"/tmp/x\x1b]0;pwned\x07y/.vscode", "/tmp/x\\x1b]0;pwned\\x07y/.vscode"},  // a terminal's title
      {"\x1b[2J\x1b[31m", "\\x1b[2J\\x1b[31m"},
      {"a\nb\tc\rd\x01\x1f", R"(a\nb\tc\x0dd\x01\x1f)"},
      {"\x7f", "\\x7f"},
      {"\xc2\x9b\x33\x31m", "\\xc2\\x9b31m"},       // U+009B, the one-character CSI, in UTF-8
      {"\xc2\x80\xc2\x9f", R"(\xc2\x80\xc2\x9f)"},  // the first and last C1 control
      {"\xc2\xa0\xe2\x80\xba\xf0\x9f\x98\x80",
       "\xc2\xa0\xe2\x80\xba\xf0\x9f\x98\x80"},  // their bytes inside printables
      {"\x9b\x33\x31m", "\\x9b31m"},             // a stray byte a single-byte terminal takes for CSI
      {"\xe4\xff\xc3", "\xe4\xff\xc3"},          // other stray bytes stay
      {"\xe2\x9b", "\xe2\\x9b"},                 // a cut sequence: its C1 byte escaped
  };
  for (const auto& c : cases) EXPECT_EQ(escapeControls(c.in), c.out) << c.in;
}

// Writes through `write` with standard output going to a file, and gives what
// arrived there.
template <typename Write>
std::string standardOutputOf(Write write) {
  support::ScratchDir dir;
  const std::string path = dir / "stdout.txt";
  int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int keep = ::dup(1);
  ::dup2(file, 1);
  write();
  ::dup2(keep, 1);
  ::close(keep);
  ::close(file);
  return support::readFile(path);
}

TEST(ConsoleEscapeControls, MessagesShowFailureTextsEscaped) {
  const std::string raw = "open /tmp/x\x1b]0;pwned\x07y/.vscode/tasks.json: No such file or directory";
  const std::string shown = "open /tmp/x\\x1b]0;pwned\\x07y/.vscode/tasks.json: No such file or directory";
  EXPECT_EQ(standardOutputOf([&] { reportIfFailed("Error writing tasks.json: ", raw); }),
            "Error writing tasks.json: " + shown + "\n");
  EXPECT_TRUE(
      fatalReport(raw, "generateFileFromTemplate", CallSite::current()).starts_with("panic: " + shown + "\n\n"));
  // Without control characters, byte for byte what they always were.
  const std::string plain = "open /tmp/Müller/.vscode/tasks.json: No such file or directory";
  EXPECT_EQ(standardOutputOf([&] { reportIfFailed("Error writing tasks.json: ", plain); }),
            "Error writing tasks.json: " + plain + "\n");
  EXPECT_TRUE(
      fatalReport(plain, "generateFileFromTemplate", CallSite::current()).starts_with("panic: " + plain + "\n\n"));
}

}  // namespace
