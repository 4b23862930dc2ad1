// The line reader over any bytes on standard input: every line comes out as
// the rules say (line feed and one carriage return dropped, a line over
// 64 KiB given as the empty text and skipped whole, the end seen once), and
// the lower-casing and trimming of the questions take any bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console.h"
#include "fuzz_support.h"

namespace {

// The lines that the rules promise for `input`, independently of how the
// reader buffers.
std::vector<std::string> expectedLines(const std::string& input) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin < input.size()) {
    std::size_t newline = input.find('\n', begin);
    std::size_t end = newline == std::string::npos ? input.size() : newline;
    std::string line = input.substr(begin, end - begin);
    if (line.size() > kMaxLineBytes) {
      line.clear();
    } else if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    lines.push_back(line);
    if (newline == std::string::npos) break;
    begin = newline + 1;
  }
  return lines;
}

bool isAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

void checkAnswerHandling(const std::string& line) {
  std::string_view trimmed = trimSpace(line);
  fuzz::check(trimmed.data() >= line.data() && trimmed.data() + trimmed.size() <= line.data() + line.size(),
              "trimSpace left its text");
  fuzz::check(trimSpace(trimmed) == trimmed, "trimSpace is not idempotent", line);
  std::string lower = lowerCase(line);
  if (isAscii(line)) fuzz::check(lower == asciiLower(line), "lowerCase changed ASCII wrongly", line);
  (void)lowerTrim(line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const int input = [] {
    int fd = ::open((fuzz::scratchDir() + "/stdin").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    fuzz::check(fd >= 0, "cannot open the stand-in for standard input");
    return fd;
  }();
  const std::string bytes = fuzz::expandInput(data, size);
  fuzz::refill(input, bytes);

  const std::vector<std::string> expected = expectedLines(bytes);
  LineReader reader;
  reader.fd = input;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    std::string line = readLine(reader);
    fuzz::check(line == expected[i], "line " + std::to_string(i) + " differs",
                "got " + std::to_string(line.size()) + " bytes, expected " + std::to_string(expected[i].size()));
    // Answers are short and few; long lines and thousands of them (a
    // repeated line feed) would only slow the search for reader faults.
    if (line.size() <= 1024 && i < 100) checkAnswerHandling(line);
  }
  // After the last line only the end remains, however often it is asked.
  for (int again = 0; again < 2; ++again) {
    fuzz::check(readLine(reader).empty(), "a line after the last one");
    fuzz::check(reader.ended, "the end of input was not seen");
  }
  return 0;
}
