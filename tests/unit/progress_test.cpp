#include "progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = Progress::Clock;

// Every write, with the cleanup that came with it.
struct RecordingSink : ProgressSink {
  struct Write {
    std::string bytes;
    std::string cleanup;
  };
  std::vector<Write> writes;
  void write(std::string_view bytes, std::string_view cleanup) override {
    writes.push_back({std::string(bytes), std::string(cleanup)});
  }
  [[nodiscard]] std::string all() const {
    std::string text;
    for (const Write& w : writes) text += w.bytes;
    return text;
  }
};

const Clock::time_point kStart = Clock::time_point{} + 1000s;

OutputTail tailOf(const std::vector<std::string>& lines) {
  OutputTail tail;
  for (const std::string& line : lines) tail.add(line + "\n", {});
  return tail;
}

// Piped, the step lines as they start and end, the tools' lines as they
// come or folded, and a failed step's output under it when folded; never a
// carriage return or an escape sequence, nothing to clean up.
TEST(PlainProgress, WritesStepLinesAndToolLinesOnly) {
  struct Case {
    ToolLines tools;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {ToolLines::kShown,
       "[1/2] Backend: npm init\n"
       "[2/2] Frontend: Vite-App anlegen\n"
       "[1] Wrote to package.json\n"
       "[2] Scaffolding project\n"
       "[1/2] Backend: npm init (0,5 s)\n"
       "[2] npm ERR! code E404\n"
       "[2/2] Frontend: Vite-App anlegen: fehlgeschlagen nach 1,2 s: exit status 1\n"},
      {ToolLines::kFolded,
       "[1/2] Backend: npm init\n"
       "[2/2] Frontend: Vite-App anlegen\n"
       "[1/2] Backend: npm init (0,5 s)\n"
       "[2/2] Frontend: Vite-App anlegen: fehlgeschlagen nach 1,2 s: exit status 1\n"
       "    Scaffolding project\n"
       "    npm ERR! code E404\n"},
  };
  for (const Case& c : cases) {
    RecordingSink sink;
    {
      Progress progress(sink, ProgressForm::kPlain, c.tools, 20);
      progress.started(7, 1, 2, "Backend: npm init", kStart);
      progress.started(8, 2, 2, "Frontend: Vite-App anlegen", kStart);
      progress.toolLine(7, "Wrote to package.json", kStart + 10ms);
      progress.toolLine(8, "Scaffolding project", kStart + 20ms);
      progress.tick(kStart + 2s);
      progress.finished(7, std::nullopt, tailOf({"Wrote to package.json"}), kStart + 500ms);
      progress.toolLine(8, "npm ERR! code E404", kStart + 1s);
      progress.finished(8, "exit status 1", tailOf({"Scaffolding project", "npm ERR! code E404"}), kStart + 1200ms);
      EXPECT_EQ(progress.untilTick(kStart + 2s), -1ms);
    }
    EXPECT_EQ(sink.all(), c.expected);
    for (const auto& w : sink.writes) EXPECT_EQ(w.cleanup, "");
  }
}

// The live lines: drawn at a step's start with the cursor hidden, a tool's
// lines no sooner than the redraw gap after the last drawing, the time at
// least each second; each write names what clears it.
TEST(LiveProgress, RedrawsAtMostTenTimesASecondAndAtLeastOnce) {
  RecordingSink sink;
  Progress progress(sink, ProgressForm::kLive, ToolLines::kFolded, 80);
  progress.started(1, 3, 8, "Backend: Pakete installieren (express, dotenv)", kStart);
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0].bytes, "\r\x1b[J\x1b[?25l[3/8] Backend: Pakete installieren (express, dotenv)\n      0 s\n");
  EXPECT_EQ(sink.writes[0].cleanup, "\x1b[2A\r\x1b[J\x1b[?25h");

  progress.toolLine(1, "npm http fetch GET 200 express", kStart + 10ms);
  progress.toolLine(1, "added 64 packages in 2s", kStart + 20ms);
  EXPECT_EQ(progress.untilTick(kStart + 20ms), 80ms);
  progress.tick(kStart + 50ms);
  EXPECT_EQ(sink.writes.size(), 1u) << "drawn again within the gap";
  progress.tick(kStart + 100ms);
  ASSERT_EQ(sink.writes.size(), 2u);
  EXPECT_EQ(
      sink.writes[1].bytes,
      "\x1b[2A\r\x1b[J[3/8] Backend: Pakete installieren (express, dotenv)\n      0 s  added 64 packages in 2s\n");

  // Without output, the time moves once a second.
  EXPECT_EQ(progress.untilTick(kStart + 100ms), 900ms);
  progress.tick(kStart + 999ms);
  EXPECT_EQ(sink.writes.size(), 2u);
  progress.tick(kStart + 1000ms);
  ASSERT_EQ(sink.writes.size(), 3u);
  EXPECT_NE(sink.writes[2].bytes.find("\n      1 s  added 64 packages in 2s\n"), std::string::npos);
  EXPECT_EQ(progress.untilTick(kStart + 1000ms), 1000ms);

  progress.finished(1, std::nullopt, tailOf({"added 64 packages in 2s"}), kStart + 1500ms);
  ASSERT_EQ(sink.writes.size(), 4u);
  EXPECT_EQ(sink.writes[3].bytes,
            "\x1b[2A\r\x1b[J[3/8] Backend: Pakete installieren (express, dotenv) (1,5 s)\n\x1b[?25h");
  EXPECT_EQ(sink.writes[3].cleanup, "");
  EXPECT_EQ(progress.untilTick(kStart + 2s), -1ms);
  progress.close();
  EXPECT_EQ(sink.writes.size(), 4u) << "closing a clean display writes nothing";
}

// Two chains side by side: each running step with its live line, in the
// order of their numbers whichever started first; a step that ends leaves
// its line above the others.
TEST(LiveProgress, ShowsALiveLineForEachRunningStep) {
  RecordingSink sink;
  Progress progress(sink, ProgressForm::kLive, ToolLines::kFolded, 80);
  progress.started(5, 5, 6, "Backend: npm init", kStart);
  progress.started(2, 2, 6, "Frontend: Vite-App anlegen", kStart + 200ms);
  EXPECT_EQ(sink.writes.back().bytes,
            "\x1b[2A\r\x1b[J[2/6] Frontend: Vite-App anlegen\n      0 s\n[5/6] Backend: npm init\n      0 s\n");
  EXPECT_EQ(sink.writes.back().cleanup, "\x1b[4A\r\x1b[J\x1b[?25h");
  progress.toolLine(5, "Wrote to package.json", kStart + 300ms);
  progress.tick(kStart + 400ms);
  EXPECT_EQ(sink.writes.back().bytes,
            "\x1b[4A\r\x1b[J[2/6] Frontend: Vite-App anlegen\n      0 s\n[5/6] Backend: npm init\n      0 s  Wrote to "
            "package.json\n");
  progress.finished(5, std::nullopt, {}, kStart + 2500ms);
  EXPECT_EQ(sink.writes.back().bytes,
            "\x1b[4A\r\x1b[J[5/6] Backend: npm init (2,5 s)\n[2/6] Frontend: Vite-App anlegen\n      2 s\n");
  EXPECT_EQ(sink.writes.back().cleanup, "\x1b[2A\r\x1b[J\x1b[?25h");
  progress.close();
  EXPECT_EQ(sink.writes.back().bytes, "\x1b[2A\r\x1b[J\x1b[?25h");
  EXPECT_EQ(sink.writes.back().cleanup, "");
}

// Every live line fits the terminal's width less one column, cut between
// characters, wide ones counted twice; a new width counts from the next
// drawing on. A finished line is not cut: it may wrap.
TEST(LiveProgress, CutsLiveLinesToTheWidth) {
  RecordingSink sink;
  Progress progress(sink, ProgressForm::kLive, ToolLines::kFolded, 16);
  progress.started(1, 1, 1, "Frontend: Vite-App anlegen", kStart);
  progress.toolLine(1, "日本語のテキスト", kStart + 10ms);
  progress.tick(kStart + 100ms);
  EXPECT_EQ(sink.writes.back().bytes, "\x1b[2A\r\x1b[J[1/1] Frontend:\n      0 s  日本\n");
  progress.resized(13, kStart + 150ms);
  EXPECT_EQ(sink.writes.back().bytes, "\x1b[2A\r\x1b[J[1/1] Fronte\n      0 s  \n");
  progress.toolLine(1, "äöü ßäöü", kStart + 200ms);
  progress.tick(kStart + 300ms);
  EXPECT_EQ(sink.writes.back().bytes, "\x1b[2A\r\x1b[J[1/1] Fronte\n      0 s  ä\n");
  progress.finished(1, std::nullopt, {}, kStart + 400ms);
  EXPECT_EQ(sink.writes.back().bytes, "\x1b[2A\r\x1b[J[1/1] Frontend: Vite-App anlegen (0,4 s)\n\x1b[?25h");
}

// A failed step with folded output: its line says so, and its kept lines
// follow in full, indented and shown as the terminal would leave them,
// after the count of those no longer kept.
TEST(LiveProgress, ShowsAFailedStepsOutputUnderItsLine) {
  RecordingSink sink;
  Progress progress(sink, ProgressForm::kLive, ToolLines::kFolded, 30);
  progress.started(4, 4, 9, "Backend: Pakete installieren", kStart);
  OutputTail tail;
  for (std::size_t i = 1; i <= kKeptToolLines + 3; ++i) tail.add("\x1b[31mline " + std::to_string(i) + "\x1b[0m\n", {});
  progress.finished(4, "exit status 1", tail, kStart + 61s);
  std::string expected =
      "\x1b[2A\r\x1b[J[4/9] Backend: Pakete installieren: fehlgeschlagen nach 1 min 01 s: exit status 1\n"
      "    … 3 Zeilen davor ausgelassen\n";
  for (std::size_t i = 4; i <= kKeptToolLines + 3; ++i) expected += "    line " + std::to_string(i) + "\n";
  expected += "\x1b[?25h";
  EXPECT_EQ(sink.writes.back().bytes, expected);
}

// Shown tools' lines stand above the live lines, written with the next
// drawing.
TEST(LiveProgress, ShowsToolLinesAboveTheLiveLines) {
  RecordingSink sink;
  Progress progress(sink, ProgressForm::kLive, ToolLines::kShown, 80);
  progress.started(1, 1, 2, "Backend: npm init", kStart);
  progress.toolLine(1, "Wrote to package.json", kStart + 10ms);
  EXPECT_EQ(sink.writes.size(), 1u);
  progress.tick(kStart + 100ms);
  EXPECT_EQ(sink.writes.back().bytes,
            "\x1b[2A\r\x1b[J[1] Wrote to package.json\n[1/2] Backend: npm init\n      0 s  Wrote to package.json\n");
  progress.message("Fertig.\n");
  progress.close();
  EXPECT_EQ(sink.writes.back().bytes, "\x1b[2A\r\x1b[JFertig.\n\x1b[?25h");
}

TEST(ProgressForm, IsLiveOnlyOnATerminalThatAllowsIt) {
  struct Case {
    bool terminal;
    const char* term;
    const char* noColor;
    ProgressForm form;
  };
  const std::vector<Case> cases = {
      {true, "xterm-256color", nullptr, ProgressForm::kLive},
      {false, "xterm", nullptr, ProgressForm::kPlain},
      {true, "dumb", nullptr, ProgressForm::kPlain},
      {true, nullptr, nullptr, ProgressForm::kPlain},
      {true, "", nullptr, ProgressForm::kPlain},
      {true, "xterm", "1", ProgressForm::kPlain},
      {true, "xterm", "", ProgressForm::kLive},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(progressFormFor(c.terminal, c.term, c.noColor), c.form)
        << c.terminal << " " << (c.term ? c.term : "(unset)") << " " << (c.noColor ? c.noColor : "(unset)");
  }
}

TEST(TerminalColumns, CountWideCharactersTwiceAndMarksNone) {
  struct Case {
    std::string text;
    std::size_t columns;
  };
  const std::vector<Case> cases = {
      {"abc", 3}, {"äöü", 3}, {"日本", 4}, {"한ｱ", 3}, {"e\u0301", 1}, {"😀", 2}, {"\xff", 1}, {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(columnsOf(c.text), c.columns) << c.text;
  struct Cut {
    std::string text;
    std::size_t columns;
    std::string cut;
  };
  const std::vector<Cut> cuts = {
      {"abc", 2, "ab"}, {"日本語", 3, "日"},        {"日本語", 4, "日本"},
      {"ää", 1, "ä"},   {"e\u0301x", 1, "e\u0301"}, {"abc", 9, "abc"},
  };
  for (const Cut& c : cuts) EXPECT_EQ(cutToColumns(c.text, c.columns), c.cut) << c.text << " in " << c.columns;
}

TEST(ShownToolLine, IsWhatTheTerminalWouldLeave) {
  struct Case {
    std::string line;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"\x1b[31mred\x1b[0m text", "red text"},
      {"10%\r20%", "20%"},
      {"abcdef\r12", "12cdef"},
      {"a\tb", "a b"},
      {"\x1b]0;title\x07x", "x"},
      {"a\x01\x7f b", "a b"},
      {"a\xc2\x85z", "az"},
      {"Grüße", "Grüße"},
  };
  for (const Case& c : cases) EXPECT_EQ(shownToolLine(c.line), c.shown) << c.line;
}

TEST(StepTime, ReadsInGerman) {
  struct Case {
    Clock::duration took;
    bool whole;
    std::string text;
  };
  const std::vector<Case> cases = {
      {440ms, false, "0,4 s"}, {12s, false, "12,0 s"},  {125s, false, "2 min 05 s"},
      {12900ms, true, "12 s"}, {59999ms, true, "59 s"}, {3600s, true, "60 min 00 s"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatStepTime(c.took, c.whole), c.text);
}

}  // namespace
