// A project folder the user may not write: the files in reach are written,
// each workspace file is reported, and the run completes. (A file in it
// that the user may not write is in faults_disk_test.cpp, with the other
// files that are replaced.) Shared fixtures are in faults.h.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "faults.h"

namespace e2e {
namespace {

// ------------------------------------------- a folder the user may not write

// The generated files reach writable places (the backend folder is the
// user's, Dockerfile and Compose file are links into a folder of theirs),
// but the project folder itself is not theirs: each workspace file is
// reported in its step, and the run completes.
TEST(ReadOnlyProjectFolder, EachWorkspaceFileIsReportedAndTheRunCompletes) {
  TempDir dir;
  const std::string root = fs::canonical(dir.path).string();
  const std::string store = root + "/../store";
  fs::create_directories(root + "/backend/src/static");
  fs::create_directories(store);
  ASSERT_EQ(::symlink("../store/Dockerfile", (root + "/Dockerfile").c_str()), 0);
  ASSERT_EQ(::symlink("../store/docker-compose.yml", (root + "/docker-compose.yml").c_str()), 0);

  RunSetup setup;
  setup.env = {{"PATH", noTools(dir)}};
  if (::geteuid() == 0) {
    setup.user = kNobody;
    setup.group = kNobody;
    for (const std::string& mine : {root + "/backend", root + "/backend/src", root + "/backend/src/static", store}) {
      ASSERT_EQ(::chown(mine.c_str(), kNobody, kNobody), 0) << mine;
    }
  }
  ASSERT_EQ(::chmod(fs::path(root).parent_path().c_str(), 0755), 0);  // the user may pass through
  ASSERT_EQ(::chmod(root.c_str(), 0555), 0);

  RunResult result = run(root, answers('a'), setup);
  ::chmod(root.c_str(), 0755);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_TRUE(endsWith(result.out, notFound("npm") + unwritableFolderLines(root) + kSmallDone)) << result.out;
  EXPECT_EQ(entriesIn(root), (std::set<std::string>{"Dockerfile", "backend", "docker-compose.yml"}));
  EXPECT_EQ(entriesIn(store), (std::set<std::string>{"Dockerfile", "docker-compose.yml"}));
  EXPECT_EQ(entriesIn(root + "/backend"), (std::set<std::string>{"jest.config.js", "src", "tsconfig.json"}));
}

}  // namespace
}  // namespace e2e
