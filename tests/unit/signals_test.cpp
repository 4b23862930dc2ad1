#include "signals.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

#include "disk.h"
#include "support.h"

namespace {

using support::entriesIn;
using support::readFile;
using support::ScratchDir;

// A stop signal while a temporary file is noted removes the file, and the
// process ends by that signal.
TEST(StopSignalHandling, RemovesTheNotedFileAndEndsByTheSignal) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(::strsignal(signal));
    ScratchDir dir;
    const std::string path = dir / ".Dockerfile.projektstart-1-0";
    std::ofstream(path) << "half";
    auto stopWhileNoted = [&] {
      installSignalHandling();
      noteTemporaryFile(path.c_str());
      ::raise(signal);
      std::_Exit(0);
    };
    EXPECT_EXIT(stopWhileNoted(), ::testing::KilledBySignal(signal), "");
    EXPECT_EQ(entriesIn(dir.path).size(), 0u);
  }
}

// A signal held back arrives once the hold ends, and a file forgotten
// before then stays.
TEST(StopSignalHandling, AHeldSignalArrivesAfterTheHoldAndSparesAForgottenFile) {
  ScratchDir dir;
  const std::string path = dir / "tasks.json";
  std::ofstream(path) << "whole";
  auto stopDuringHold = [&] {
    installSignalHandling();
    {
      StopSignalsHeld held;
      noteTemporaryFile(path.c_str());
      ::raise(SIGTERM);
      forgetTemporaryFile();
    }
    std::_Exit(0);
  };
  EXPECT_EXIT(stopDuringHold(), ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(readFile(path), "whole");
}

// A stop signal that was ignored when the program started stays ignored.
TEST(StopSignalHandling, AnIgnoredSignalStaysIgnored) {
  auto hangUpWhileIgnored = [] {
    ::signal(SIGHUP, SIG_IGN);
    installSignalHandling();
    ::raise(SIGHUP);
    std::_Exit(7);
  };
  EXPECT_EXIT(hangUpWhileIgnored(), ::testing::ExitedWithCode(7), "");
}

// With the program's handling, a file-size limit is a failing write, not
// the end of the process.
TEST(StopSignalHandling, AFileSizeLimitIsAWriteFailure) {
  ScratchDir dir;
  const std::string path = dir / "Dockerfile";
  auto writeBeyondTheLimit = [&] {
    installSignalHandling();
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 4;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    Failure failure = replaceFileWhole(path, std::string(100, 'x'));
    std::_Exit(failure == "write " + path + ": File too large" ? 7 : 1);
  };
  EXPECT_EXIT(writeBeyondTheLimit(), ::testing::ExitedWithCode(7), "");
  EXPECT_EQ(entriesIn(dir.path).size(), 0u);
}

}  // namespace
