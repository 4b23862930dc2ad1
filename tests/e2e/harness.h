#pragma once
/// Runs the built projektstart in a fresh temporary folder with answers on
/// standard input and stand-in npm, npx and rm on PATH. Each stand-in
/// appends one line to a log, its name and its arguments separated by tabs,
/// runs the shell text in STANDIN_SCRIPT_<name> if set, and exits with the
/// status in STANDIN_EXIT_<name> (0 when unset). The program under test
/// inherits an open file 9 that it must not pass on. The npx
/// stand-in, asked for create-react-app, lays down what the tool would:
/// frontend/package.json with a "scripts" object and frontend/.git.

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct RunResult {
  std::string out;
  std::string err;
  int exitStatus = -1;  // -1 when the program did not exit normally
  bool timedOut = false;
};

/// A temporary folder that is removed with everything in it at the end of
/// the test.
struct TempDir {
  std::string path;
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

/// A folder with the three stand-ins, made once per test process.
const std::string& standInDir();

/// Puts stand-ins of the given names into `dir`, made when missing.
void makeStandIns(const std::string& dir, const std::vector<std::string>& names);

/// Runs the program in `cwd` with `input` on standard input. `env` adds to
/// or replaces variables of a small clean environment whose PATH is the
/// stand-in folder alone and whose STANDIN_LOG is
/// `cwd`/../commands.log.
RunResult runProgram(const std::string& cwd, const std::string& input,
                     const std::map<std::string, std::string>& env = {},
                     std::chrono::milliseconds limit = std::chrono::seconds(20));

/// How the program is started, beyond its input.
struct RunSetup {
  std::map<std::string, std::string> env;  // as for runProgram
  std::chrono::milliseconds limit = std::chrono::seconds(20);
  /// A file-size limit (RLIMIT_FSIZE) with SIGXFSZ ignored, as a wrapper
  /// would set before it starts the program: a write past the limit then
  /// fails with EFBIG, as on a full disk. The stand-ins inherit it too.
  std::optional<rlim_t> fileSizeLimit;
  /// Run as this user and group, with no supplementary groups (only root
  /// may do so). Standard input is opened before.
  std::optional<uid_t> user;
  std::optional<gid_t> group;
};

/// runProgram with the further setup of `setup`.
RunResult runProgramWith(const std::string& cwd, const std::string& input, const RunSetup& setup);

/// The commands that the stand-ins logged for a run in `cwd`, one entry per
/// call, each the program name followed by its arguments.
std::vector<std::vector<std::string>> loggedCommands(const std::string& cwd);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);
bool exists(const std::string& path);

/// The four menu lines and the menu prompt, as the program writes them.
extern const char* const kMenu;
extern const char* const kNamePrompt;
extern const char* const kServerPrompt;
std::string portPrompt(const std::string& service, long long defaultPort);

}  // namespace e2e
