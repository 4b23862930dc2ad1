// A disk that fills up, and files that are there already when the program
// replaces them:
//   FullDisk   a full disk while a file is replaced, a rendered file, the
//              manifest (also where it is written in place), the editor and
//              frontend files
//   Replace    a file the user may not write, one with further names, other
//              owners, attributes and access lists, a mount point
//   LongNames  paths and names near the length limits
// Shared fixtures are in faults.h.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "faults.h"

namespace e2e {
namespace {

// --------------------------------------------------------------- a full disk

// The first file the small generator writes is already there from an
// earlier run; the disk fills up while its replacement is written.
TEST(FullDisk, ARenderedFileStaysWholeAndTheRunStopsNamingIt) {
  TempDir dir;
  fs::create_directories(dir.path + "/backend/src/static");
  writeFile(dir.path + "/backend/tsconfig.json", "{\"old\": true}\n");
  RunSetup setup;
  setup.env = {{"PATH", noTools(dir)}};
  setup.fileSizeLimit = 16;  // more than the old file, less than any template
  RunResult result = run(dir.path, answers('a'), setup);
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_TRUE(startsWith(result.err, "panic: write backend/tsconfig.json: File too large\n")) << result.err;
  EXPECT_EQ(readFile(dir.path + "/backend/tsconfig.json"), "{\"old\": true}\n");
  EXPECT_EQ(entriesIn(dir.path + "/backend"), (std::set<std::string>{"src", "tsconfig.json"}))
      << "no temporary file is left";
  EXPECT_EQ(entriesIn(dir.path), std::set<std::string>{"backend"}) << "nothing after the failure";
  EXPECT_EQ(result.out.find("erfolgreich"), std::string::npos);
}

// The templates fit below the limit; the manifest, with a long description,
// does not, so the disk fills up during the first manifest edit.
TEST(FullDisk, TheManifestStaysWholeAndTheRunStopsNamingIt) {
  TempDir dir;
  fs::create_directories(dir.path + "/frontend");
  const std::string manifest = R"({"name":"frontend","scripts":{"start":"react-scripts start"},"description":")" +
                               std::string(20000, 'x') + "\"}\n";
  writeFile(dir.path + "/frontend/package.json", manifest);
  RunSetup setup;
  setup.env = {{"PATH", noTools(dir)}};
  setup.fileSizeLimit = 16384;
  RunResult result = run(dir.path, answers('b'), setup);
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_TRUE(startsWith(result.err, "panic: write frontend/package.json: File too large\n")) << result.err;
  EXPECT_EQ(readFile(dir.path + "/frontend/package.json"), manifest);
  EXPECT_EQ(entriesIn(dir.path + "/frontend"), std::set<std::string>{"package.json"})
      << "no temporary file is left, and no set-up file where the tool made no app";
  for (const char* file : {"backend/tsconfig.json", "docker-compose.yml", "backend/src/index.ts", "Dockerfile"}) {
    EXPECT_TRUE(isRegularFile(dir.path + "/" + file)) << file << " was written before";
  }
  for (const char* file : {".gitignore", ".dockerignore", ".vscode"}) EXPECT_FALSE(exists(dir.path + "/" + file));
}

// The limit lets every rendered file of the medium project before its
// Dockerfile through but not the Dockerfile, which is there from an earlier
// run.
TEST(FullDisk, TheOldDockerfileStaysWholeWithNoStrayFile) {
  TempDir dir;
  writeFile(dir.path + "/Dockerfile", "FROM old\n");
  RunSetup setup;
  setup.env = {{"PATH", noTools(dir)}};
  setup.fileSizeLimit = 1000;  // above tsconfig.json, the Compose file and index.ts, below the Dockerfile
  RunResult result = run(dir.path, answers('b'), setup);
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_TRUE(startsWith(result.err, "panic: write Dockerfile: File too large\n")) << result.err;
  EXPECT_EQ(readFile(dir.path + "/Dockerfile"), "FROM old\n");
  EXPECT_EQ(entriesIn(dir.path), (std::set<std::string>{"Dockerfile", "backend", "docker-compose.yml"}))
      << "no temporary file is left";
  EXPECT_TRUE(isRegularFile(dir.path + "/backend/src/index.ts"));
}

// The editor files do not fit below the limit. Each is reported, and none is
// left cut short: a cut-short file would count as present for good, so the
// next run, without the limit, writes both whole.
TEST(FullDisk, AnEditorFileThatDoesNotFitIsLeftOutAndTheNextRunWritesIt) {
  const auto reference = referenceFiles('a');
  TempDir dir;
  const std::string root = fs::canonical(dir.path).string();
  RunSetup setup;
  setup.env = {{"PATH", noTools(dir)}};
  setup.fileSizeLimit = 1000;  // above every other file, below both editor files
  RunResult result = run(root, answers('a'), setup);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  const std::string lines = "Error writing tasks.json: write " + root +
                            "/.vscode/tasks.json: File too large\n"
                            "Error writing launch.json: write " +
                            root + "/.vscode/launch.json: File too large\n";
  EXPECT_TRUE(endsWith(result.out, lines + kSmallDone)) << result.out;
  EXPECT_TRUE(fs::is_empty(root + "/.vscode")) << "neither a cut-short nor a temporary file";
  EXPECT_EQ(readFile(root + "/.gitignore"), reference.at(".gitignore"));

  RunResult next = run(root, answers('a'), {.env = {{"PATH", noTools(dir)}}});
  EXPECT_EQ(next.exitStatus, 0) << next.err;
  EXPECT_EQ(next.out.find("Error"), std::string::npos) << next.out;
  EXPECT_EQ(readFile(root + "/.vscode/tasks.json"), reference.at(".vscode/tasks.json"));
  EXPECT_EQ(readFile(root + "/.vscode/launch.json"), reference.at(".vscode/launch.json"));
  EXPECT_EQ(entriesIn(root + "/.vscode"), (std::set<std::string>{"launch.json", "tasks.json"}));
}

// The frontend folder is a file system of one page, which the manifest that
// create-react-app writes fills. Linux, as root: the test mounts it itself.
TEST(FullDisk, FrontendFilesThatDoNotFitAreLeftOutAndTheNextRunWritesThem) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  TempDir dir;
  const std::string frontend = dir.path + "/frontend";
  fs::create_directories(frontend);
  if (std::system(("mount -t tmpfs -o size=4k projektstart-test " + frontend + " 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "this system cannot mount a tmpfs here";
  }
  RunResult result = run(dir.path, answers('b'));
  const std::string manifest = readFile(frontend + "/package.json");
  const auto entries = entriesIn(frontend);
  const bool srcEmpty = fs::is_empty(frontend + "/src");
  EXPECT_EQ(std::system(("umount " + frontend).c_str()), 0);

  EXPECT_EQ(result.exitStatus, 2);
  for (const char* file : {"tsconfig.json", "src/react-app-env.d.ts", ".env.development"}) {
    EXPECT_NE(result.out.find(std::string("Fehler beim Schreiben der Frontend-Konfiguration: write frontend/") + file +
                              ": No space left on device\n"),
              std::string::npos)
        << file << "\n"
        << result.out;
  }
  EXPECT_TRUE(startsWith(result.err, "panic: write frontend/package.json: No space left on device\n")) << result.err;
  EXPECT_EQ(manifest.find("\"proxy\""), std::string::npos) << "the manifest stays as the tool wrote it";
  EXPECT_EQ(entries, (std::set<std::string>{".git", "package.json", "src"})) << "no cut-short or temporary file";
  EXPECT_TRUE(srcEmpty);

  RunResult next = run(dir.path, answers('b'));
  EXPECT_EQ(next.exitStatus, 0) << next.err;
  EXPECT_EQ(next.out.find("Fehler beim Schreiben"), std::string::npos) << next.out;
  EXPECT_EQ(readFile(frontend + "/.env.development"), "PORT=3000\n");
  EXPECT_EQ(readFile(frontend + "/src/react-app-env.d.ts"), "/// <reference types=\"react-scripts\" />\n");
  EXPECT_EQ(readFile(frontend + "/tsconfig.json").back(), '\n');
}

// A manifest of one page on a file system of its own that is full: its
// written form needs a second page. Where it is written in place, the space
// is reserved before the old content is overwritten, so it stays whole.
// Linux, as root: the test mounts a small tmpfs itself.
TEST(FullDisk, AManifestWrittenInPlaceStaysWhole) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  struct Case {
    const char* what;
    // Makes the manifest one that is written in place; gives why it cannot.
    std::string (*inPlace)(const std::string& manifest);
  };
  const std::vector<Case> cases = {
    {"a second name",
     [](const std::string& manifest) {
       return ::link(manifest.c_str(), (manifest + ".kept").c_str()) == 0 ? "" : std::string(std::strerror(errno));
     }},
    {"another owner",
     [](const std::string& manifest) {
       return ::chown(manifest.c_str(), kNobody, kNobody) == 0 ? "" : std::string(std::strerror(errno));
     }},
#if defined(__linux__)
    {"an attribute",
     [](const std::string& manifest) {
       return ::setxattr(manifest.c_str(), "user.projektstart.test", "kept", 4, 0) == 0
                  ? ""
                  : "this tmpfs takes no user attributes: " + std::string(std::strerror(errno));
     }},
#endif
  };
  std::string manifestText = R"({"scripts":{},"files":[)";
  for (int k = 0; k < 700; ++k) manifestText += k == 0 ? "\"a\"" : ",\"a\"";
  manifestText += "]}";
  ASSERT_LT(manifestText.size(), 4096u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string frontend = dir.path + "/frontend";
    fs::create_directories(frontend);
    if (std::system(("mount -t tmpfs -o size=64k projektstart-test " + frontend + " 2>/dev/null").c_str()) != 0) {
      GTEST_SKIP() << "this system cannot mount a tmpfs here";
    }
    const std::string manifest = frontend + "/package.json";
    writeFile(manifest, manifestText);
    if (std::string cannot = c.inPlace(manifest); !cannot.empty()) {
      EXPECT_EQ(std::system(("umount " + frontend).c_str()), 0);
      GTEST_SKIP() << cannot;
    }
    {
      std::ofstream filler(frontend + "/filler", std::ios::binary);
      const std::string page(4096, 'f');
      while (filler.write(page.data(), static_cast<std::streamsize>(page.size()))) filler.flush();
    }
    RunResult result = run(dir.path, answers('b'), {.env = {{"PATH", noTools(dir)}}});
    const std::string after = readFile(manifest);
    const bool stray = !noTemporaryFileIn(frontend);
    EXPECT_EQ(std::system(("umount " + frontend).c_str()), 0);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_TRUE(startsWith(result.err, "panic: write frontend/package.json: No space left on device\n")) << result.err;
    EXPECT_EQ(after, manifestText);
    EXPECT_FALSE(stray);
  }
}

// ------------------------------------ replacing a file that is already there

// A file the generators replace is the same file afterwards, as if it had
// been written in place: one the user may not write is left alone and
// stops the run, other names linked to it see the new text, and its owner
// and group stay. Runs as another user need root.

void letNobodyPass(const std::string& root) { ASSERT_EQ(::chmod(fs::path(root).parent_path().c_str(), 0755), 0); }

void giveToNobody(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) ASSERT_EQ(::lchown(path.c_str(), kNobody, kNobody), 0) << path;
}

TEST(Replace, AFileTheUserMayNotWriteStopsTheRunUntouched) {
  if (::geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  TempDir dir;
  const std::string root = fs::canonical(dir.path).string();
  fs::create_directories(root + "/backend/src/static");
  writeFile(root + "/Dockerfile", "FROM root's own\n");  // root's, 0644: not the user's to write
  giveToNobody({root, root + "/backend", root + "/backend/src", root + "/backend/src/static"});
  letNobodyPass(root);
  RunSetup setup;
  setup.env = {{"PATH", noTools(dir)}};
  setup.user = kNobody;
  setup.group = kNobody;
  RunResult result = run(root, answers('a'), setup);
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_TRUE(startsWith(result.err, "panic: open Dockerfile: Permission denied\n")) << result.err;
  EXPECT_EQ(readFile(root + "/Dockerfile"), "FROM root's own\n");
  struct stat status {};
  ASSERT_EQ(::stat((root + "/Dockerfile").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 0u);
  EXPECT_FALSE(exists(root + "/docker-compose.yml")) << "nothing after the failure";
  EXPECT_TRUE(noTemporaryFileIn(root));
}

// The project folder is not the user's, the files in it are: they are
// updated, the workspace files are reported, and the run completes.
TEST(Replace, WritableFilesInAFolderTheUserMayNotWriteAreUpdated) {
  if (::geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  const auto reference = referenceFiles('a');
  TempDir dir;
  const std::string root = fs::canonical(dir.path).string();
  fs::create_directories(root + "/backend/src/static");
  writeFile(root + "/Dockerfile", "old\n");
  writeFile(root + "/docker-compose.yml", "old\n");
  giveToNobody({root + "/backend", root + "/backend/src", root + "/backend/src/static", root + "/Dockerfile",
                root + "/docker-compose.yml"});
  letNobodyPass(root);
  ASSERT_EQ(::chmod(root.c_str(), 0555), 0);
  RunSetup setup;
  setup.env = {{"PATH", noTools(dir)}};
  setup.user = kNobody;
  setup.group = kNobody;
  RunResult result = run(root, answers('a'), setup);
  ::chmod(root.c_str(), 0755);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_TRUE(endsWith(result.out, notFound("npm") + unwritableFolderLines(root) + kSmallDone)) << result.out;
  EXPECT_EQ(readFile(root + "/Dockerfile"), reference.at("Dockerfile"));
  EXPECT_EQ(readFile(root + "/docker-compose.yml"), reference.at("docker-compose.yml"));
  EXPECT_EQ(entriesIn(root), (std::set<std::string>{"Dockerfile", "backend", "docker-compose.yml"}));
}

TEST(Replace, AFileWithFurtherNamesStaysOneFile) {
  const auto reference = referenceFiles('a');
  TempDir dir;
  const std::string root = fs::canonical(dir.path).string();
  writeFile(root + "/Dockerfile", "old\n");
  ASSERT_EQ(::link((root + "/Dockerfile").c_str(), (root + "/Dockerfile.kept").c_str()), 0);
  RunResult result = run(root, answers('a'));
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  struct stat status {};
  ASSERT_EQ(::stat((root + "/Dockerfile").c_str(), &status), 0);
  EXPECT_EQ(status.st_nlink, 2u);
  EXPECT_EQ(readFile(root + "/Dockerfile"), reference.at("Dockerfile"));
  EXPECT_EQ(readFile(root + "/Dockerfile.kept"), reference.at("Dockerfile"));
  EXPECT_TRUE(noTemporaryFileIn(root));
}

// Root updating a user's project: the files stay the user's.
TEST(Replace, OwnerAndGroupStay) {
  if (::geteuid() != 0) GTEST_SKIP() << "files of another owner need root";
  const auto reference = referenceFiles('b');
  TempDir dir;
  const std::string root = fs::canonical(dir.path).string();
  fs::create_directories(root + "/frontend");
  writeFile(root + "/Dockerfile", "old\n");
  writeFile(root + "/docker-compose.yml", "old\n");
  writeFile(root + "/frontend/package.json", R"({"scripts": {}})");
  giveToNobody({root + "/Dockerfile", root + "/frontend/package.json"});
  ASSERT_EQ(::chown((root + "/docker-compose.yml").c_str(), 0, kNobody), 0);  // the group alone differs
  RunResult result = run(root, answers('b'));
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(readFile(root + "/Dockerfile"), reference.at("Dockerfile"));
  EXPECT_EQ(readFile(root + "/docker-compose.yml"), reference.at("docker-compose.yml"));
  EXPECT_NE(readFile(root + "/frontend/package.json").find("\"proxy\": \"http://localhost:8800\""), std::string::npos);
  struct Owned {
    const char* path;
    uid_t uid;
    gid_t gid;
  };
  for (const Owned& owned : {Owned{"Dockerfile", kNobody, kNobody}, Owned{"docker-compose.yml", 0, kNobody},
                             Owned{"frontend/package.json", kNobody, kNobody}}) {
    struct stat status {};
    ASSERT_EQ(::stat((root + "/" + owned.path).c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, owned.uid) << owned.path;
    EXPECT_EQ(status.st_gid, owned.gid) << owned.path;
  }
  EXPECT_TRUE(noTemporaryFileIn(root));
  EXPECT_TRUE(noTemporaryFileIn(root + "/frontend"));
}

#if defined(__linux__)
// A POSIX access list as Linux keeps it in the attribute
// system.posix_acl_access: user::rw-, user:<user>:rw-, group::r--,
// mask::rw-, other::r--.
std::string accessListFor(uid_t user) {
  std::string list;
  auto add32 = [&](std::uint32_t value) {
    for (int k = 0; k < 4; ++k) list += static_cast<char>((value >> (8 * k)) & 0xff);
  };
  auto entry = [&](std::uint16_t tag, std::uint16_t permissions, std::uint32_t id) {
    add32(static_cast<std::uint32_t>(tag) | (static_cast<std::uint32_t>(permissions) << 16));
    add32(id);
  };
  add32(2);  // the format's version
  entry(0x01, 6, 0xffffffff);
  entry(0x02, 6, user);
  entry(0x04, 4, 0xffffffff);
  entry(0x10, 6, 0xffffffff);
  entry(0x20, 4, 0xffffffff);
  return list;
}

std::optional<std::string> attributeOf(const std::string& path, const std::string& name) {
  std::string value(4096, '\0');
  ssize_t n = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
  if (n < 0) return std::nullopt;
  value.resize(static_cast<std::size_t>(n));
  return value;
}

// Whether `user` may open `path` for writing, asked in a child of that user.
bool userMayWrite(uid_t user, const std::string& path) {
  pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(user) != 0 || ::setuid(user) != 0) ::_exit(2);
    ::_exit(::open(path.c_str(), O_WRONLY) >= 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Files with extended attributes or an access list are written in place:
// they are the same file afterwards, with what they carried, and a user the
// access list lets write still may.
TEST(Replace, AFileWithAttributesOrAnAccessListKeepsThem) {
  const auto reference = referenceFiles('a');
  struct Case {
    const char* what;
    std::string attribute;
    std::string value;
  };
  const std::vector<Case> cases = {
      {"a user attribute", "user.projektstart.test", "kept"},
      {"an access list", "system.posix_acl_access", accessListFor(kNobody)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string root = fs::canonical(dir.path).string();
    const std::string dockerfile = root + "/Dockerfile";
    writeFile(dockerfile, "old\n");
    if (::setxattr(dockerfile.c_str(), c.attribute.c_str(), c.value.data(), c.value.size(), 0) != 0) {
      GTEST_SKIP() << "this file system takes no " << c.what << ": " << std::strerror(errno);
    }
    struct stat before {};
    ASSERT_EQ(::stat(dockerfile.c_str(), &before), 0);
    RunResult result = run(root, answers('a'));
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(readFile(dockerfile), reference.at("Dockerfile"));
    EXPECT_EQ(attributeOf(dockerfile, c.attribute), c.value);
    struct stat after {};
    ASSERT_EQ(::stat(dockerfile.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same file";
    EXPECT_EQ(after.st_mode, before.st_mode);
    if (c.attribute == "system.posix_acl_access" && ::geteuid() == 0) {
      letNobodyPass(root);
      EXPECT_TRUE(userMayWrite(kNobody, dockerfile));
    }
    EXPECT_TRUE(noTemporaryFileIn(root));
  }
}
#endif

// A mount point cannot be renamed over: the file mounted there is written
// in place. Linux, as root: the test binds a file onto the Dockerfile.
TEST(Replace, AMountPointIsWrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting needs root";
  const auto reference = referenceFiles('a');
  TempDir dir;
  const std::string root = fs::canonical(dir.path).string();
  const std::string mounted = root + "/../mounted";
  writeFile(mounted, "FROM mounted\n");
  writeFile(root + "/Dockerfile", "FROM below\n");
  if (std::system(("mount --bind " + mounted + " " + root + "/Dockerfile 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "this system cannot bind-mount a file here";
  }
  RunResult result = run(root, answers('a'));
  const std::string seen = readFile(root + "/Dockerfile");
  EXPECT_EQ(std::system(("umount " + root + "/Dockerfile").c_str()), 0);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(seen, reference.at("Dockerfile"));
  EXPECT_EQ(readFile(mounted), reference.at("Dockerfile"));
  EXPECT_EQ(readFile(root + "/Dockerfile"), "FROM below\n");
  EXPECT_TRUE(noTemporaryFileIn(root));
}

// ----------------------------------------------------- names near the limits

// A folder path of `length` bytes below `base`, made of long names.
std::string deepFolder(const std::string& base, std::size_t length) {
  std::string path = base;
  while (path.size() < length) {
    std::size_t room = length - path.size() - 1;
    path += '/';
    path.append(std::min<std::size_t>(room, 200), 'd');
    fs::create_directory(path);
  }
  return path;
}

// Where the temporary name is too long, but the file's own name fits, the
// file is written all the same: in a folder whose path is close to the
// length limit (the workspace files, which are named by absolute paths),
// and through links to names close to the limit of one name.
TEST(LongNames, AFileWhoseTemporaryNameIsTooLongIsWritten) {
  const auto reference = referenceFiles('a');
  {
    SCOPED_TRACE("a folder path of 4070 bytes");
    TempDir dir;
    const std::string root = deepFolder(fs::canonical(dir.path).string(), 4070);
    RunResult result = run(root, answers('a'), {.env = {{"PATH", noTools(dir)}}});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out.find("Error"), std::string::npos) << result.out;
    for (const char* file : {".gitignore", ".dockerignore", ".vscode/tasks.json", ".vscode/launch.json"}) {
      EXPECT_EQ(readFile(root + "/" + file), reference.at(file)) << file;
    }
    EXPECT_EQ(strayFilesUnder(root), std::vector<std::string>{});
  }
  {
    SCOPED_TRACE("links to names of 250 bytes");
    struct Link {
      const char* name;
      char targetLetter;  // the target is kept/ and 250 of these
      bool targetThere;
    };
    const std::vector<Link> links = {
        {"Dockerfile", 'a', true}, {"docker-compose.yml", 'b', false}, {".gitignore", 'c', false}};
    TempDir dir;
    const std::string root = fs::canonical(dir.path).string();
    fs::create_directories(root + "/kept");
    for (const Link& link : links) {
      const std::string target = "kept/" + std::string(250, link.targetLetter);
      if (link.targetThere) writeFile(concat(root, "/", target), "old\n");
      ASSERT_EQ(::symlink(target.c_str(), concat(root, "/", link.name).c_str()), 0);
    }
    RunResult result = run(root, answers('a'), {.env = {{"PATH", noTools(dir)}}});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out.find("Error"), std::string::npos) << result.out;
    for (const Link& link : links) {
      EXPECT_TRUE(isSymlink(root + "/" + link.name)) << link.name;
      EXPECT_EQ(readFile(root + "/kept/" + std::string(250, link.targetLetter)), reference.at(link.name)) << link.name;
    }
    EXPECT_EQ(strayFilesUnder(root), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace e2e
