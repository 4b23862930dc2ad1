#pragma once
/// What the fault tests share: the program's lines for a tool that cannot
/// run and for a project folder the user may not write, a search path
/// without tools, the files of an untouched run to compare with, and the
/// looks for temporary files left behind. The faults themselves are in
/// faults_<fault>_test.cpp:
///   disk         a full disk; replacing a file that is there (other names,
///                owners, attributes, access lists, mount points); names
///                near the length limits
///   permissions  a project folder the user may not write
///   links        links that lead nowhere, links planted by others
///   kinds        paths of the wrong kind, special files (a FIFO, a device)
///                as the manifest, the rendered files and the files written
///                only where missing
///   signals      stop signals, also amid an in-place write; a signal for
///                the program; keys typed at its terminal; the launcher's end
///   inherited    an ignored SIGCHLD, a working folder with control
///                characters in its name
///   limits       a shell's file-size limit, a limit on memory
///   tools        tools that cannot run, the search path, a frontend that
///                was there
///
/// Linux only where unavoidable: the file-size limit stands in for a full
/// disk, and the runs as another user need root (the tests run as root; as
/// another user they run the program as themselves).

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "harness.h"

namespace e2e {
namespace fs = std::filesystem;

/// The user the runs as another user take, and its group.
constexpr uid_t kNobody = 65534;

inline std::string notFound(const std::string& name) {
  return "Fehler beim Ausführen des Befehls " + name + ": exec: \"" + name + "\": executable file not found in $PATH\n";
}

inline bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

inline bool startsWith(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }

/// An empty folder beside the project: a search path that finds no tool.
inline std::string noTools(const TempDir& dir) {
  std::string path = fs::path(dir.path).parent_path().string() + "/no-tools";
  fs::create_directories(path);
  return path;
}

/// The files that a run of `option` in an untouched folder leaves, by path,
/// for comparing what a run under a fault wrote.
inline std::map<std::string, std::string> referenceFiles(char option) {
  TempDir dir;
  RunResult result = run(dir.path, answers(option));
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), dir.path).string()] = readFile(entry.path());
  }
  return files;
}

/// The five lines of the workspace writer in a project folder the user may
/// not write to, in step order.
inline std::string unwritableFolderLines(const std::string& root) {
  return "Error creating .vscode directory: mkdir " + root +
         "/.vscode: Permission denied\n"
         "Error writing .gitignore: open " +
         root +
         "/.gitignore: Permission denied\n"
         "Error writing .dockerignore: open " +
         root +
         "/.dockerignore: Permission denied\n"
         "Error writing tasks.json: open " +
         root +
         "/.vscode/tasks.json: No such file or directory\n"
         "Error writing launch.json: open " +
         root + "/.vscode/launch.json: No such file or directory\n";
}

/// Whether `dir` itself holds one of the program's temporary files.
inline bool noTemporaryFileIn(const std::string& dir) {
  for (const auto& name : entriesIn(dir)) {
    if (name.find(".projektstart-") != std::string::npos) return false;
  }
  return true;
}

/// The program's temporary files anywhere below `root`.
inline std::vector<std::string> strayFilesUnder(const std::string& root) {
  std::vector<std::string> stray;
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(root, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    if (it->path().filename().string().find(".projektstart-") != std::string::npos) stray.push_back(it->path());
  }
  return stray;
}

}  // namespace e2e
