// The whole dialogue over any bytes on standard input.
//
// In this process: the dialogue ends, either with a complete and valid
// choice or, once the input has ended, with none; and what it writes stays
// within a bound per line read, so no question repeats without reading.
//
// Then, for one input in eight, the built program itself, in a child with
// the same standard input, in an empty folder and with a search path that
// finds no tool: it must end within a time limit, with the exit status the
// dialogue's outcome promises (1 when the input ended early, 0 for the
// small web project and for React Native, 2 for the medium project, whose
// manifest no tool made), and with bounded output.

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "config.h"
#include "dialogue.h"
#include "fuzz_support.h"

namespace {

// More than any question writes for one line it reads: the menu with its
// rejected message is the longest.
constexpr std::size_t kOutputPerLine = 512;

constexpr std::size_t kProgramRunEvery = 8;

struct Scratch {
  int input = -1;   // stands in for standard input
  int output = -1;  // receives standard output
  std::string inputPath;
  std::string noTools;  // an empty folder, the child's whole search path
};

const Scratch& scratch() {
  static const Scratch files = [] {
    Scratch s;
    s.inputPath = fuzz::scratchDir() + "/stdin";
    s.input = ::open(s.inputPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    s.output = ::open((fuzz::scratchDir() + "/stdout").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    s.noTools = fuzz::scratchDir() + "/no-tools";
    fuzz::check(s.input >= 0 && s.output >= 0 && ::mkdir(s.noTools.c_str(), 0755) == 0, "scratch files");
    // The dialogue writes to standard output; libFuzzer reports on standard
    // error, which stays as it is.
    fuzz::check(::dup2(s.output, 1) == 1, "dup2 of standard output");
    return s;
  }();
  return files;
}

std::size_t linesIn(const std::string& bytes) {
  std::size_t lines = 1;
  for (char c : bytes) lines += c == '\n' ? 1 : 0;
  return lines;
}

// Bytes written to standard output since the last call.
std::size_t takeOutput() {
  off_t size = ::lseek(1, 0, SEEK_CUR);
  fuzz::check(size >= 0 && ::ftruncate(1, 0) == 0 && ::lseek(1, 0, SEEK_SET) == 0, "rewinding standard output");
  return static_cast<std::size_t>(size);
}

bool isCleanDirName(const std::string& name) {
  if (name.empty() || name.front() == '-' || name.back() == '-') return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!allowed || (c == '-' && name[i - 1] == '-')) return false;
  }
  return true;
}

void checkChoice(const Choice& choice) {
  const Config& settings = choice.Settings;
  fuzz::check(isCleanDirName(settings.DirName), "DirName is not a clean name", settings.DirName);
  fuzz::check(settings.NginxProxyDefaultConf.empty(), "NginxProxyDefaultConf is set");
  if (choice.Kind == ProjectKind::ReactNative) {
    fuzz::check(settings.ServerChoice.empty() && settings.BackendPort == 0, "option c got a server or a port");
  } else {
    fuzz::check(settings.ServerChoice == "express" || settings.ServerChoice == "fastify", "unknown server",
                settings.ServerChoice);
  }
  if (choice.Kind != ProjectKind::Medium) {
    fuzz::check(settings.NginxPort == 0 && settings.FrontendPort == 0, "a port that was not asked for");
  }
}

int expectedExitStatus(const std::optional<Choice>& choice) {
  if (!choice) return 1;
  return choice->Kind == ProjectKind::Medium ? 2 : 0;
}

// Runs the built program in a fresh folder with the input on standard
// input; gives its exit status and what it wrote.
int runProgram(std::size_t& written) {
  static unsigned runs = 0;
  const std::string folder = fuzz::scratchDir() + "/run-" + std::to_string(runs++);
  const std::string outputPath = folder + ".out";
  fuzz::check(::mkdir(folder.c_str(), 0755) == 0, "mkdir of the run folder");
  // posix_spawn rather than fork: copying this large process for every
  // input would cost more than the run itself.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, scratch().inputPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());  // glibc; the fuzz targets are Linux-only
  std::string path = "PATH=" + scratch().noTools;
  // A sanitizer's report must not pass for one of the program's statuses.
  std::string asan = "ASAN_OPTIONS=exitcode=86:detect_leaks=1";
  std::string ubsan = "UBSAN_OPTIONS=halt_on_error=1:exitcode=87";
  std::string lang = "LANG=C.UTF-8";
  std::array<char*, 5> envp = {path.data(), asan.data(), ubsan.data(), lang.data(), nullptr};
  std::array<char*, 2> argv = {const_cast<char*>(PROJEKTSTART_BIN), nullptr};
  pid_t child = 0;
  int error = ::posix_spawn(&child, PROJEKTSTART_BIN, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  fuzz::check(error == 0, "posix_spawn of the program failed");
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      fuzz::finding("the program did not end within 20 seconds");
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  struct stat info {};
  written = ::stat(outputPath.c_str(), &info) == 0 ? static_cast<std::size_t>(info.st_size) : 0;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::remove(outputPath, ignored);
  if (WIFSIGNALED(status)) fuzz::finding("the program was killed by signal " + std::to_string(WTERMSIG(status)));
  fuzz::check(WIFEXITED(status), "the program did not exit");
  return WEXITSTATUS(status);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Scratch& files = scratch();
  const std::string bytes = fuzz::expandInput(data, size);
  fuzz::refill(files.input, bytes);
  const std::size_t bound = kOutputPerLine * (linesIn(bytes) + 1);

  LineReader reader;
  reader.fd = files.input;
  std::optional<Choice> choice = runDialogue(reader);
  if (choice) {
    checkChoice(*choice);
  } else {
    fuzz::check(reader.ended, "the dialogue gave up before the input ended");
  }
  const std::size_t written = takeOutput();
  fuzz::check(written <= bound, "the dialogue wrote more than its bound",
              std::to_string(written) + " bytes for " + std::to_string(linesIn(bytes)) + " lines");

  // Starting the program costs more than the dialogue in this process, so
  // only every eighth input, picked by its bytes so that a finding repeats.
  if (std::hash<std::string>{}(bytes) % kProgramRunEvery != 0) return 0;
  std::size_t programWritten = 0;
  const int status = runProgram(programWritten);
  fuzz::check(status == expectedExitStatus(choice), "unexpected exit status " + std::to_string(status),
              "expected " + std::to_string(expectedExitStatus(choice)));
  // The dialogue's share plus what a generator writes when no tool is found.
  fuzz::check(programWritten <= bound + 16384, "the program wrote more than its bound",
              std::to_string(programWritten) + " bytes");
  return 0;
}
