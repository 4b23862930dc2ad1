// What the program inherits from whoever started it:
//   InheritedSettings  an ignored SIGCHLD, which exec keeps, changes nothing;
//                      nor does a launcher's variable that names no parent
//   InheritedFolder    a working folder whose name holds control characters
//                      is shown with them escaped
// Shared fixtures are in faults.h.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "faults.h"

namespace e2e {
namespace {

// PROJEKTSTART_LAUNCHER_PID names the npm launcher, the program's parent. A
// value that names another process, left behind by a launcher that is gone
// or inherited from a run further up, is ignored: the run is the one
// without it, and no command sees the variable.
TEST(InheritedSettings, ALauncherVariableThatNamesNoParentIsIgnored) {
  const pid_t living = ::fork();
  ASSERT_GE(living, 0);
  if (living == 0) {
    ::pause();
    ::_exit(0);
  }
  const pid_t gone = ::fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);

  TempDir plain;
  const RunResult expected = run(plain.path, answers('a'));
  for (const auto& [what, pid] :
       {std::pair{"a process that is gone", gone}, std::pair{"a living process that is not the parent", living}}) {
    SCOPED_TRACE(what);
    TempDir dir;
    const std::string seen = dir.path + "/../launcher-seen.txt";
    const RunResult result =
        run(dir.path, answers('a'),
            {.env = {{"PROJEKTSTART_LAUNCHER_PID", std::to_string(pid)},
                     {"STANDIN_SCRIPT_npm", "echo \"${PROJEKTSTART_LAUNCHER_PID-unset}\" >> '" + seen + "'"}}});
    EXPECT_EQ(result.endSignal, 0);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, expected.out);
    EXPECT_EQ(loggedCommands(dir.path), loggedCommands(plain.path));
    EXPECT_EQ(readFile(seen), "unset\nunset\nunset\n");
  }
  ::kill(living, SIGKILL);
  ::waitpid(living, nullptr, 0);
}

// Started as `env --ignore-signal=CHLD projektstart` (bash's `trap '' CHLD`
// before exec does the same): every command runs and is waited for, the
// steps after create-react-app follow, and the run is the one without it.
TEST(InheritedSettings, AnIgnoredChildSignalChangesNothing) {
  for (char option : {'a', 'b'}) {
    SCOPED_TRACE(std::string(1, option));
    TempDir plain;
    const RunResult expected = run(plain.path, answers(option));
    TempDir dir;
    const RunResult result = run(dir.path, answers(option), {.shellFirst = "trap '' CHLD"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, expected.out);
    EXPECT_EQ(result.out.find("Fehler"), std::string::npos) << result.out;
    EXPECT_EQ(loggedCommands(dir.path), loggedCommands(plain.path));
    if (option == 'b') {
      for (const char* file :
           {"frontend/tsconfig.json", "frontend/src/react-app-env.d.ts", "frontend/.env.development"}) {
        EXPECT_TRUE(isRegularFile(dir.path + "/" + file)) << file;
      }
    }
  }
}

// The workspace writer's lines name absolute paths, so the folder's name
// reaches the terminal: a title sequence in it (ESC ] 0 ; ... BEL) is shown,
// not obeyed, and its printable UTF-8 stays.
TEST(InheritedFolder, ControlCharactersInItsNameAreShownEscaped) {
  TempDir dir;
  const std::string folder = dir.path + "/\x1b]0;pwned\x07Müller";
  const std::string shown = dir.path + "/\\x1b]0;pwned\\x07Müller";
  std::filesystem::create_directory(folder);
  // A .vscode that leads nowhere: the editor files cannot be written.
  std::filesystem::create_symlink("/nonexistent/where", folder + "/.vscode");
  const RunResult result = run(folder, answers('a'));
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_TRUE(endsWith(result.out, "Error creating .vscode directory: mkdir " + shown +
                                       "/.vscode: File exists\n"
                                       "Error writing tasks.json: open " +
                                       shown +
                                       "/.vscode/tasks.json: No such file or directory\n"
                                       "Error writing launch.json: open " +
                                       shown + "/.vscode/launch.json: No such file or directory\n" + kSmallDone))
      << result.out;
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(result.out.find('\x07'), std::string::npos);
}

}  // namespace
}  // namespace e2e
