// A test program: runs chains of commands, the chains side by side, with
// their output captured (child_group.h) and the progress display on
// standard output (progress.h), as a run with options is to. Each argument
// after the switches is a chain: its commands separated by ";", each
// command's words by spaces. The steps are numbered chain by chain.
//
//   progress_demo [--verbose | --quiet] [--strict] [--jobs N] CHAIN...
//
// --jobs N runs at most N chains at once (1: one command at a time);
// --strict stops at the first failure: the other chains' running commands
// are stopped as on SIGTERM, and nothing further starts. It ends with
// status 3 when a step failed, 0 otherwise, or by a stop signal.

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "child_group.h"
#include "progress.h"
#include "signals.h"
#include "terminal.h"

namespace {

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    std::size_t end = text.find(separator, begin);
    if (end == std::string_view::npos) end = text.size();
    if (end > begin) parts.emplace_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return parts;
}

struct Step {
  std::size_t chain = 0;
  int number = 0;
  std::vector<std::string> words;
};

}  // namespace

int main(int argc, char** argv) {
  installSignalHandling();
  bool verbose = false;
  bool quiet = false;
  bool strict = false;
  std::size_t jobs = 2;
  std::vector<std::vector<Step>> chains;
  int total = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--verbose") {
      verbose = true;
    } else if (argument == "--quiet") {
      quiet = true;
    } else if (argument == "--strict") {
      strict = true;
    } else if (argument == "--jobs" && i + 1 < argc) {
      jobs = std::strtoul(argv[++i], nullptr, 10);
    } else {
      std::vector<Step> chain;
      for (const std::string& command : split(argument, ';')) {
        chain.push_back({.chain = chains.size(), .number = ++total, .words = split(command, ' ')});
      }
      chains.push_back(std::move(chain));
    }
  }
  if (jobs == 0 || (verbose && quiet)) return 64;

  const auto now = [] { return std::chrono::steady_clock::now(); };
  FdSink sink(1);
  const ProgressForm form = progressFormOf(1);
  // Folded on a terminal, shown as they come in a log, unless told.
  const ToolLines tools = verbose ? ToolLines::kShown
                          : quiet ? ToolLines::kFolded
                                  : (form == ProgressForm::kLive ? ToolLines::kFolded : ToolLines::kShown);
  if (form == ProgressForm::kLive) watchWindowSize();
  Progress progress(sink, form, tools, terminalWidth(1));
  ChildGroup group([&](int id, std::string_view line) { progress.toolLine(id, line, now()); });

  std::vector<std::size_t> next(chains.size(), 0);
  std::size_t chainsBegun = 0;
  std::size_t chainsRunning = 0;
  bool failed = false;
  bool stopping = false;
  std::map<int, std::size_t> chainOf;  // by step number

  // Starts the next step of `chain`; true while the chain has one running.
  const auto startNext = [&](std::size_t chain) {
    while (!stopping && next[chain] < chains[chain].size()) {
      const Step& step = chains[chain][next[chain]++];
      std::string text = "Kette " + std::to_string(chain + 1) + ":";
      for (const std::string& word : step.words) text += " " + word;
      progress.started(step.number, step.number, total, text, now());
      const std::vector<std::string> arguments(step.words.begin() + 1, step.words.end());
      Failure failure = group.start(step.number, step.words.front(), arguments);
      if (!failure) {
        chainOf[step.number] = chain;
        return true;
      }
      progress.finished(step.number, failure, {}, now());
      failed = true;
      if (strict) {
        stopping = true;
        group.stopAll();
      }
    }
    return false;
  };
  const auto beginChains = [&] {
    while (!stopping && chainsRunning < jobs && chainsBegun < chains.size()) {
      if (startNext(chainsBegun++)) ++chainsRunning;
    }
  };

  beginChains();
  while (group.running() > 0) {
    std::vector<ChildEnd> ends = group.wait(progress.untilTick(now()));
    if (windowResized()) progress.resized(terminalWidth(1), now());
    for (ChildEnd& end : ends) {
      // A stopped step's output tells nothing of a fault.
      progress.finished(end.id, end.failure, end.stopped ? OutputTail{} : end.output, now());
      if (end.failure && !end.stopped) {
        failed = true;
        if (strict) {
          stopping = true;
          group.stopAll();
        }
      }
      if (!startNext(chainOf[end.id])) --chainsRunning;
    }
    beginChains();
    progress.tick(now());
  }
  progress.close();
  const std::string_view last = failed ? "Fehlgeschlagen.\n" : "Fertig.\n";
  (void)::write(1, last.data(), last.size());
  return failed ? 3 : 0;
}
