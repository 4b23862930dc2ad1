#include "exec.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "console.h"
#include "signals.h"

extern char** environ;

namespace {

bool isExecutableFile(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) return false;
  return ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

std::string quoted(std::string_view name) {
  std::string text = "\"";
  text += name;
  text += '"';
  return text;
}

// Files the program inherited from whoever started it must not reach the
// child; the program's own files are all opened close-on-exec.
void closeInheritedFilesOnExec() {
  DIR* directory = ::opendir("/dev/fd");
  if (directory == nullptr) {
    for (int fd = 3; fd < 1024; ++fd) {
      int flags = ::fcntl(fd, F_GETFD);
      if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
    return;
  }
  int own = ::dirfd(directory);
  while (dirent* entry = ::readdir(directory)) {
    char* end = nullptr;
    long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd < 3 || fd == own) continue;
    int flags = ::fcntl(static_cast<int>(fd), F_GETFD);
    if (flags >= 0) ::fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
  }
  ::closedir(directory);
}

// The program's environment less the variables named in `without`, as the
// list that a child gets.
std::vector<char*> environmentWithout(std::span<const std::string_view> without) {
  std::vector<char*> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const bool left = std::any_of(without.begin(), without.end(), [text](std::string_view name) {
      return text.size() > name.size() && text.starts_with(name) && text[name.size()] == '=';
    });
    if (!left) entries.push_back(*entry);
  }
  entries.push_back(nullptr);
  return entries;
}

// Waits, with the stop signals let through, until `child` has ended, then
// reaps it with them held back again, so that a signal passed on never
// reaches another process that got the child's number meanwhile.
Failure waitForEnd(pid_t child, const StopSignalsHeld& held, int& status) {
  sigset_t holding;
  ::sigprocmask(SIG_SETMASK, &held.previous, &holding);
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  ::sigprocmask(SIG_SETMASK, &holding, nullptr);
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return std::string("wait: ") + std::strerror(errno);
  }
  return std::nullopt;
}

// Starts the child; `output`, when it is not -1, becomes its standard
// output and standard error, else `quiet` sends both to the null device or
// they stay the program's own. `mask` is the signal mask it starts with.
Failure spawnChild(const std::string& path, std::string_view name, const std::vector<std::string>& arg,
                   const std::string& directory, std::span<const std::string_view> withoutVariables, bool quiet,
                   int output, const sigset_t& mask, pid_t& child) {
  std::vector<std::string> words;
  words.reserve(arg.size() + 1);
  words.emplace_back(name);
  words.insert(words.end(), arg.begin(), arg.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  closeInheritedFilesOnExec();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (output != -1) {
    posix_spawn_file_actions_adddup2(&actions, output, 1);
    posix_spawn_file_actions_adddup2(&actions, output, 2);
  } else if (quiet) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());

  // What the program ignores for itself the child gets at its defaults, and
  // it starts with the signal mask the program had before holding the stop
  // signals back.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults = signalsForChildDefaults();
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &mask);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> environment = environmentWithout(withoutVariables);
  int error = ::posix_spawn(&child, path.c_str(), &actions, &attributes, argv.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return "fork/exec " + path + ": " + std::strerror(error);
  return std::nullopt;
}

// Runs the child and gives the failure text of its end, if it failed.
Failure spawnAndWait(const std::string& path, std::string_view name, const std::vector<std::string>& arg,
                     const std::string& directory, std::span<const std::string_view> withoutVariables, bool quiet) {
  StopSignalsHeld held;
  pid_t child = 0;
  if (Failure failure = spawnChild(path, name, arg, directory, withoutVariables, quiet, -1, held.previous, child)) {
    return failure;
  }
  noteChild(child);
  int status = 0;
  Failure waited = waitForEnd(child, held, status);
  // A stop signal passed on to the child ends the program now that the
  // child has ended.
  if (int passedOn = forgetChild(child); passedOn != 0) endBySignal(passedOn);
  if (waited) return waited;
  return endFailure(status);
}

}  // namespace

Failure endFailure(int status) {
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 0) return std::nullopt;
    return "exit status " + std::to_string(WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status)) return std::string("signal: ") + ::strsignal(WTERMSIG(status));
  return "exit status unknown";
}

Failure startCommand(std::string_view name, const std::vector<std::string>& arg, const std::string& directory,
                     std::span<const std::string_view> withoutVariables, int output, const sigset_t& mask,
                     pid_t& child) {
  const char* searchPath = std::getenv("PATH");
  std::string path;
  Failure failure = lookPath(name, searchPath == nullptr ? "" : searchPath, path);
  if (!failure) failure = spawnChild(path, name, arg, directory, withoutVariables, false, output, mask, child);
  return failure;
}

Failure lookPath(std::string_view name, std::string_view searchPath, std::string& path) {
  std::size_t begin = 0;
  while (!searchPath.empty() && begin <= searchPath.size()) {
    std::size_t end = searchPath.find(':', begin);
    if (end == std::string_view::npos) end = searchPath.size();
    // An empty entry stands for the current directory.
    std::string directory = end > begin ? std::string(searchPath.substr(begin, end - begin)) : std::string(".");
    begin = end + 1;
    std::string candidate = directory + "/" + std::string(name);
    if (!isExecutableFile(candidate)) continue;
    if (candidate.front() != '/') {
      return "exec: " + quoted(name) + ": cannot run executable found relative to current directory";
    }
    path = candidate;
    return std::nullopt;
  }
  return "exec: " + quoted(name) + ": executable file not found in $PATH";
}

namespace {

Failure lookUpAndRun(std::string_view name, const std::vector<std::string>& arg, const std::string& directory,
                     std::span<const std::string_view> withoutVariables, bool quiet) {
  const char* searchPath = std::getenv("PATH");
  std::string path;
  Failure failure = lookPath(name, searchPath == nullptr ? "" : searchPath, path);
  if (!failure) failure = spawnAndWait(path, name, arg, directory, withoutVariables, quiet);
  return failure;
}

}  // namespace

Failure askCommand(std::string_view name, const std::vector<std::string>& arg, const std::string& directory,
                   std::span<const std::string_view> withoutVariables) {
  return lookUpAndRun(name, arg, directory, withoutVariables, /*quiet=*/true);
}

Failure execCommand(std::string_view name, const std::vector<std::string>& arg, const std::string& directory,
                    std::span<const std::string_view> withoutVariables) {
  Failure failure = lookUpAndRun(name, arg, directory, withoutVariables, /*quiet=*/false);
  if (failure) {
    std::string line = "Fehler beim Ausführen des Befehls ";
    line += name;
    line += ": ";
    line += escapeControls(*failure);
    line += '\n';
    writeOut(line);
  }
  return failure;
}
