#pragma once
/// The console: the one line reader of standard input that every prompt
/// shares, unbuffered writing of prompts and messages, and the Unicode
/// lower-casing and trimming that the questions apply to their answers.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

/// Lines longer than this many bytes (before the line feed) are not
/// delivered: the prompt gets the empty text instead.
inline constexpr std::size_t kMaxLineBytes = 65535;

/// The state of the one reader of standard input. Answers typed ahead or
/// piped in stay in `buffer` until a prompt takes them, so none is lost.
struct LineReader {
  int fd = 0;
  std::string buffer;
  std::size_t start = 0;  // first byte of `buffer` not yet delivered
  bool ended = false;     // end of input or a read failure has been seen
};

/// The next line without its line feed and without one carriage return
/// before it. A last line without a line feed is still a line. End of input,
/// a read failure and an over-long line give the empty text; the rest of an
/// over-long line is skipped up to and including its line feed.
std::string readLine(LineReader& reader);

/// Writes a question's rejected `message`. True when the input has ended:
/// a question that rejects the empty text would then ask forever, so it
/// gives up instead.
bool rejectAnswer(const LineReader& reader, std::string_view message);

/// Write to standard output or standard error at once; failures are ignored.
void writeOut(std::string_view text);
void writeError(std::string_view text);

/// While a run's progress display (progress.h) stands on standard output,
/// the messages go through it, so that they land above its live lines:
/// `out` takes what writeOut is given, and `beforeError` clears the display
/// before writeError writes (an error ends the run). A null pointer: every
/// message is written straight again.
struct OutputDiversion {
  std::function<void(std::string_view)> out;
  std::function<void()> beforeError;
};
void divertOutput(const OutputDiversion* diversion);

/// `text` as a message shows a path, an argument or a failure text that may
/// hold anything: each control character (C0, DEL, and C1 whether encoded
/// in UTF-8 or as a stray byte) becomes an escape (\n, \t, otherwise \xNN
/// for each of its bytes), so that the terminal shows it instead of obeying
/// it and the message stays one line. Everything else, printable UTF-8
/// above all, stays as it is: a text without control characters comes back
/// unchanged.
std::string escapeControls(std::string_view text);

/// Unicode simple lower-case mapping of every character. Bytes that are not
/// valid UTF-8 pass unchanged.
std::string lowerCase(std::string_view text);

/// `text` without the characters of the Unicode White_Space property at
/// both ends.
std::string_view trimSpace(std::string_view text);

/// What the menu, server and confirmation questions do with an answer.
std::string lowerTrim(std::string_view text);
