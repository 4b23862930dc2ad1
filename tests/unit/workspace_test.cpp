#include "workspace.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "config.h"
#include "doer.h"
#include "planner.h"
#include "support.h"
#include "template_engine.h"
#include "utils/ignore_lists.h"
#include "vscode/editor_files.h"

namespace {

using support::entriesIn;
using support::modeOf;
using support::readFile;
using support::ScratchDir;
using support::WorkingFolder;
using support::writeFile;

namespace fs = std::filesystem;

void writeText(const std::string& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

std::string rendered(std::string_view text, const WorkspacePorts& ports) {
  std::string out;
  EXPECT_EQ(renderTemplate("t", text, templateFields(ports), out), std::nullopt);
  return out;
}

// What copy_default_files prints when run with these ports, in the
// current directory.
std::string linesOf(std::int64_t frontendPort, std::int64_t backendPort) {
  ::testing::internal::CaptureStdout();
  doSteps(copy_default_files(frontendPort, backendPort));
  return ::testing::internal::GetCapturedStdout();
}

TEST(WorkspaceDefaults, WritesAllFiveWithTheirPermissionBits) {
  WorkingFolder folder;
  mode_t old = ::umask(0);
  std::string lines = linesOf(0, 8800);
  ::umask(old);
  EXPECT_EQ(lines, "");
  EXPECT_EQ(modeOf(folder / ".vscode"), 0755u);
  EXPECT_EQ(modeOf(folder / ".gitignore"), 0644u);
  EXPECT_EQ(modeOf(folder / ".dockerignore"), 0644u);
  EXPECT_EQ(modeOf(folder / ".vscode/tasks.json"), 0666u);
  EXPECT_EQ(modeOf(folder / ".vscode/launch.json"), 0666u);
  EXPECT_EQ(readFile(folder / ".gitignore"), utils::Git_ignore);
  EXPECT_EQ(readFile(folder / ".dockerignore"), utils::Dockkerignore);
  EXPECT_EQ(entriesIn(folder.path).size(), 3u);
  EXPECT_EQ(entriesIn(folder / ".vscode").size(), 2u);
}

// The frontend port alone picks the pair of editor files; a medium project
// whose frontend port was typed as 0 gets the pair without frontend.
TEST(WorkspaceDefaults, PicksTheEditorFilesByTheFrontendPort) {
  struct Case {
    std::int64_t frontendPort;
    std::string_view tasks;
    std::string_view launch;
  };
  const std::vector<Case> cases = {
      {0, vscode::TasksJsonSmall, vscode::LaunchJsonSmall},
      {3000, vscode::TasksJsonMedium, vscode::LaunchJsonMedium},
      {-1, vscode::TasksJsonMedium, vscode::LaunchJsonMedium},
  };
  for (const Case& c : cases) {
    WorkingFolder folder;
    const WorkspacePorts ports{.FrontendPort = c.frontendPort, .BackendPort = 8800};
    EXPECT_EQ(linesOf(c.frontendPort, 8800), "");
    EXPECT_EQ(readFile(folder / ".vscode/tasks.json"), rendered(c.tasks, ports)) << c.frontendPort;
    EXPECT_EQ(readFile(folder / ".vscode/launch.json"), rendered(c.launch, ports)) << c.frontendPort;
  }
}

TEST(WorkspaceDefaults, ASecondRunWritesAndPrintsNothing) {
  WorkingFolder folder;
  ASSERT_EQ(linesOf(3000, 8800), "");
  // Marks that a rewrite would wipe out.
  writeText(folder / ".gitignore", "");
  writeText(folder / ".vscode/tasks.json", "belongs to another project");
  ::chmod((folder / ".vscode").c_str(), 0700);
  const auto stamp = fs::last_write_time(folder / ".dockerignore");

  EXPECT_EQ(linesOf(0, 1234), "");
  EXPECT_EQ(readFile(folder / ".gitignore"), "");
  EXPECT_EQ(readFile(folder / ".vscode/tasks.json"), "belongs to another project");
  EXPECT_EQ(readFile(folder / ".vscode/launch.json"), rendered(vscode::LaunchJsonMedium, {3000, 8800}));
  EXPECT_EQ(fs::last_write_time(folder / ".dockerignore"), stamp);
  EXPECT_EQ(modeOf(folder / ".vscode"), 0700u);
}

TEST(WorkspaceDefaults, AnExistingVscodeDirectoryReceivesBothFiles) {
  WorkingFolder folder;
  ASSERT_EQ(::mkdir((folder / ".vscode").c_str(), 0700), 0);
  writeText(folder / ".vscode/settings.json", "{}");
  EXPECT_EQ(linesOf(3000, 8800), "");
  EXPECT_EQ(modeOf(folder / ".vscode"), 0700u);
  EXPECT_EQ(readFile(folder / ".vscode/settings.json"), "{}");
  EXPECT_EQ(readFile(folder / ".vscode/tasks.json"), rendered(vscode::TasksJsonMedium, {3000, 8800}));
  EXPECT_EQ(readFile(folder / ".vscode/launch.json"), rendered(vscode::LaunchJsonMedium, {3000, 8800}));
}

// The queries of the two files inside a regular file fail with ENOTDIR,
// which counts as present: nothing is written and nothing is said.
TEST(WorkspaceDefaults, AVscodeThatIsAFileIsLeftAloneWithoutALine) {
  WorkingFolder folder;
  writeText(folder / ".vscode", "not a directory");
  EXPECT_EQ(linesOf(3000, 8800), "");
  EXPECT_EQ(readFile(folder / ".vscode"), "not a directory");
  EXPECT_TRUE(fs::is_regular_file(folder / ".gitignore"));
  EXPECT_TRUE(fs::is_regular_file(folder / ".dockerignore"));
  EXPECT_EQ(entriesIn(folder.path).size(), 3u);
}

TEST(WorkspaceDefaults, AFolderItMayNotWriteGivesFiveLinesInStepOrder) {
  ScratchDir dir;
  ASSERT_EQ(::chmod(dir.path.c_str(), 0755), 0);
  const std::string locked = fs::canonical(dir.path).string() + "/locked";
  ASSERT_EQ(::mkdir(locked.c_str(), 0555), 0);
  ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
  const std::string output = dir / "output.txt";

  // Root may write anywhere, so the run happens in a child that is another
  // user (nobody) when the tests run as root.
  pid_t child = ::fork();
  if (child == 0) {
    int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::dup2(fd, 1) < 0) ::_exit(3);
    if (::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(4);
    }
    if (::chdir(locked.c_str()) != 0) ::_exit(5);
    doSteps(copy_default_files(3000, 8800));
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  EXPECT_EQ(readFile(output), "Error creating .vscode directory: mkdir " + locked +
                                  "/.vscode: Permission denied\n"
                                  "Error writing .gitignore: open " +
                                  locked +
                                  "/.gitignore: Permission denied\n"
                                  "Error writing .dockerignore: open " +
                                  locked +
                                  "/.dockerignore: Permission denied\n"
                                  "Error writing tasks.json: open " +
                                  locked +
                                  "/.vscode/tasks.json: No such file or directory\n"
                                  "Error writing launch.json: open " +
                                  locked + "/.vscode/launch.json: No such file or directory\n");
  EXPECT_EQ(entriesIn(locked).size(), 0u);
}

TEST(WorkspaceDefaults, AVanishedWorkingDirectoryStopsBeforeAnyFile) {
  WorkingFolder folder;
  const std::string gone = folder / "gone";
  ASSERT_EQ(::mkdir(gone.c_str(), 0755), 0);
  ASSERT_EQ(::chdir(gone.c_str()), 0);
  ASSERT_EQ(::rmdir(gone.c_str()), 0);
  std::string lines = linesOf(3000, 8800);
  ASSERT_EQ(::chdir(folder.path.c_str()), 0);
  EXPECT_EQ(lines.rfind("Error getting current directory: getcwd: ", 0), 0u) << lines;
  EXPECT_EQ(lines.find('\n'), lines.size() - 1) << lines;
  EXPECT_EQ(entriesIn(folder.path).size(), 0u);
}

TEST(WorkspaceDefaults, ADryRunPlansTheFiveAndSaysNothing) {
  WorkingFolder folder;
  writeFile(folder / ".gitignore", "");
  ::testing::internal::CaptureStdout();
  const std::vector<PlannedStep> plan = planSteps(copy_default_files(0, 8800), folder.path);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(planText(plan, folder.path),
            "  Ordner neu: .vscode\n"
            "  Datei bleibt, weil vorhanden: .gitignore\n"
            "  Datei neu: .dockerignore\n"
            "  Datei neu: .vscode/tasks.json\n"
            "  Datei neu: .vscode/launch.json\n");
  EXPECT_EQ(entriesIn(folder.path).size(), 1u);

  // Nor when the working directory is gone: the real run says it.
  const std::string gone = folder / "gone";
  ASSERT_EQ(::mkdir(gone.c_str(), 0755), 0);
  ASSERT_EQ(::chdir(gone.c_str()), 0);
  ASSERT_EQ(::rmdir(gone.c_str()), 0);
  ::testing::internal::CaptureStdout();
  const std::vector<PlannedStep> vanished = planSteps(copy_default_files(0, 8800), "");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  ASSERT_EQ(::chdir(folder.path.c_str()), 0);
  EXPECT_TRUE(vanished.empty());
}

}  // namespace
