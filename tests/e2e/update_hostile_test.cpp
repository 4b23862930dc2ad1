// projektstart update in a project from someone else's repository: its
// state file and its links are untrusted, and nothing they say makes the
// update write, create or remove outside the project, touch the repository,
// or send the terminal an escape.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "harness.h"
#include "sha256.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Args = std::vector<std::string>;
using Tree = std::map<std::string, std::string>;

const std::string kAltered = PROJEKTSTART_ALTERED_BIN;
const Args kSmall = {"--kind", "a", "--name", "shop", "--server", "express", "--yes"};

// Every file and link below `dir`, by relative path: a file's bytes, a
// link's target.
Tree treeOf(const std::string& dir) {
  Tree tree;
  if (!fs::exists(dir)) return tree;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = fs::relative(it->path(), dir).string();
    if (it->is_symlink()) {
      tree[name] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_regular_file()) {
      tree[name] = readFile(it->path().string());
    }
  }
  return tree;
}

RunResult update(const std::string& dir, const Args& args) {
  return run(dir, "", {.program = kAltered, .args = [&] {
                         Args all = {"update"};
                         all.insert(all.end(), args.begin(), args.end());
                         return all;
                       }()});
}

json stateOf(const std::string& project) { return json::parse(readFile(project + "/.projektstart.json")); }

void setState(const std::string& project, const json& state) {
  writeFile(project + "/.projektstart.json", state.dump(2) + "\n");
}

// A recorded file as the state keeps it, with `bytes`.
json recorded(const std::string& bytes) {
  json entry = {{"sha256", sha256Hex(bytes)}, {"text", json::array()}};
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find('\n', at);
    const std::size_t next = end == std::string::npos ? bytes.size() : end + 1;
    entry["text"].push_back(bytes.substr(at, next - at));
    at = next;
  }
  return entry;
}

// One way a hostile project or state may look. `plant` changes the fresh
// small project `project`; `outside` is a folder beside it that stands for
// the user's home.
struct HostileCase {
  std::string name;
  std::function<void(const std::string& project, const std::string& outside)> plant;
  int status;                 // of update --yes
  std::string said;           // in its output
  bool stateRefused = false;  // the whole state is refused: nothing changes
};

const std::string kBashrc = "export PATH=$HOME/bin:$PATH\n";

std::vector<HostileCase> hostileCases() {
  return {
      {"a recorded file is a link out of the project",
       [](const std::string& project, const std::string& outside) {
         writeFile(outside + "/.bashrc", kBashrc);
         fs::remove(project + "/Dockerfile");
         fs::create_symlink(outside + "/.bashrc", project + "/Dockerfile");
         json state = stateOf(project);
         state["files"]["Dockerfile"] = recorded(kBashrc);
         setState(project, state);
       },
       1, "  verweigert, nichts geschrieben: Dockerfile (Dockerfile ist ein symbolischer Link)\n"},
      {"a recorded file below a linked folder, to be removed",
       [](const std::string& project, const std::string& outside) {
         fs::rename(project + "/backend", outside + "/backend");
         fs::create_symlink(outside + "/backend", project + "/backend");
       },
       1, "  verweigert, nichts geschrieben: backend/jest.config.js (führt über den symbolischen Link backend)\n"},
      {"a dangling link at a path new in this version",
       [](const std::string& project, const std::string& outside) {
         fs::create_symlink(outside + "/planted", project + "/backend/.nvmrc");
       },
       1, "  verweigert, nichts geschrieben: backend/.nvmrc (backend/.nvmrc ist ein symbolischer Link)\n"},
      {"a recorded file with a hard link out of the project",
       [](const std::string& project, const std::string& outside) {
         writeFile(outside + "/.bashrc", kBashrc);
         fs::remove(project + "/Dockerfile");
         fs::create_hard_link(outside + "/.bashrc", project + "/Dockerfile");
         json state = stateOf(project);
         state["files"]["Dockerfile"] = recorded(kBashrc);
         setState(project, state);
       },
       1, "  verweigert, nichts geschrieben: Dockerfile (Dockerfile hat weitere harte Links"},
      {"a folder on the way is a relative link to another folder of the project",
       [](const std::string& project, const std::string& /*outside*/) {
         fs::rename(project + "/.vscode", project + "/editor");
         fs::create_symlink("editor", project + "/.vscode");
       },
       1, "  verweigert, nichts geschrieben: .vscode/tasks.json (führt über den symbolischen Link .vscode)\n"},
      {"the state file is a link",
       [](const std::string& project, const std::string& outside) {
         fs::rename(project + "/.projektstart.json", outside + "/state.json");
         fs::create_symlink(outside + "/state.json", project + "/.projektstart.json");
       },
       1, "Fehler: .projektstart.json ist ein symbolischer Link", true},
      {"an entry in the repository's folder",
       [](const std::string& project, const std::string& /*outside*/) {
         writeFile(project + "/.git/HEAD", "ref: refs/heads/main\n");
         json state = stateOf(project);
         state["files"][".git/HEAD"] = recorded("ref: refs/heads/main\n");
         setState(project, state);
       },
       1,
       "  verweigert, nichts geschrieben: .git/HEAD (projektstart schreibt diesen Pfad nicht, update entfernt ihn "
       "nie)\n"},
      {"an entry for the state file itself",
       [](const std::string& project, const std::string& /*outside*/) {
         json state = stateOf(project);
         state["files"][".projektstart.json"] = recorded(readFile(project + "/.projektstart.json"));
         setState(project, state);
       },
       1, "  verweigert, nichts geschrieben: .projektstart.json"},
      {"a NUL in a key",
       [](const std::string& project, const std::string& /*outside*/) {
         json state = stateOf(project);
         state["files"][std::string("Dockerfile\0x", 12)] = state["files"]["Dockerfile"];
         setState(project, state);
       },
       1, R"("files": "Dockerfile\x00x" ist kein Pfad im Projekt)", true},
      {"an escape in a key",
       [](const std::string& project, const std::string& /*outside*/) {
         json state = stateOf(project);
         state["files"]["\x1b]2;PWNED\x07x"] = recorded("x");
         setState(project, state);
       },
       1, "\\x1b]2;PWNED\\x07x", true},
      {"a key with a dot part",
       [](const std::string& project, const std::string& /*outside*/) {
         json state = stateOf(project);
         state["files"]["backend/./x"] = recorded("x");
         setState(project, state);
       },
       1, "ist kein Pfad im Projekt", true},
      {"a key twice",
       [](const std::string& project, const std::string& /*outside*/) {
         std::string text = readFile(project + "/.projektstart.json");
         const std::string files = "\"files\": {";
         const json docker = stateOf(project)["files"]["Dockerfile"];
         text.insert(text.find(files) + files.size(), "\"Dockerfile\": " + docker.dump() + ",");
         writeFile(project + "/.projektstart.json", text);
       },
       1, "\"Dockerfile\" steht zweimal im selben Objekt", true},
      {"entries nested 200,000 deep",
       [](const std::string& project, const std::string& /*outside*/) {
         std::string text = readFile(project + "/.projektstart.json");
         text.insert(text.rfind('}'), ", \"deep\": " + std::string(200000, '[') + std::string(200000, ']'));
         writeFile(project + "/.projektstart.json", text);
       },
       1, "tiefer verschachtelt als 512 Ebenen", true},
      {"a port below the range",
       [](const std::string& project, const std::string& /*outside*/) {
         json state = stateOf(project);
         state["answers"]["backend-port"] = -1;
         setState(project, state);
       },
       1, "\"backend-port\" ist kein Port von 1 bis 65535", true},
      {"a port above the range",
       [](const std::string& project, const std::string& /*outside*/) {
         json state = stateOf(project);
         state["answers"]["backend-port"] = 99999;
         setState(project, state);
       },
       1, "\"backend-port\" ist kein Port von 1 bis 65535", true},
      {"a version with an escape",
       [](const std::string& project, const std::string& /*outside*/) {
         json state = stateOf(project);
         state["version"] = "0.0.1\x1b[31m";
         setState(project, state);
       },
       1, R"("version": "0.0.1\x1b[31m" ist keine Fassung von projektstart)", true},
      {"a version with a line feed",
       [](const std::string& project, const std::string& /*outside*/) {
         json state = stateOf(project);
         state["version"] = "0.0.1\n=======";
         setState(project, state);
       },
       1, "ist keine Fassung von projektstart", true},
  };
}

TEST(UpdateHostile, NothingAStateOrALinkSaysMakesTheUpdateLeaveTheProject) {
  for (const HostileCase& c : hostileCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string project = dir.path + "/project";
    const std::string outside = dir.path + "/home";
    fs::create_directories(project);
    fs::create_directories(outside);
    RunResult made = run(project, "", {.args = kSmall});
    ASSERT_EQ(made.exitStatus, 0) << made.out << made.err;
    c.plant(project, outside);
    const Tree outsideBefore = treeOf(outside);
    const Tree projectBefore = treeOf(project);

    for (const Args& args : std::vector<Args>{{"--check"}, {"--dry-run"}, {"--yes"}}) {
      SCOPED_TRACE(args.front());
      RunResult result = update(project, args);
      EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << result.out;
      EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << result.err;
      EXPECT_EQ(treeOf(outside), outsideBefore);
      // A dry run shows what an update would do, refusals included.
      if (args.front() != "--dry-run" || c.stateRefused) {
        EXPECT_NE(result.exitStatus, 0) << result.out;
      }
      EXPECT_LT(result.exitStatus, 64) << "no crash: " << result.out << result.err;
      if (args.front() == "--yes") {
        EXPECT_EQ(result.exitStatus, c.status) << result.out;
        EXPECT_NE(result.out.find(c.said), std::string::npos) << result.out;
      }
      if (c.stateRefused) {
        EXPECT_EQ(treeOf(project), projectBefore);
      }
    }
    if (fs::exists(project + "/.git/HEAD")) {
      EXPECT_EQ(readFile(project + "/.git/HEAD"), "ref: refs/heads/main\n");
    }
  }
}

TEST(UpdateHostile, AdoptionWritesNoStateThroughALink) {
  TempDir dir;
  const std::string project = dir.path + "/project";
  const std::string outside = dir.path + "/home";
  fs::create_directories(project);
  fs::create_directories(outside);
  ASSERT_EQ(run(project, "", {.args = kSmall}).exitStatus, 0);
  fs::remove(project + "/.projektstart.json");
  fs::create_symlink(outside + "/planted", project + "/.projektstart.json");
  RunResult adopted = update(
      project, {"--adopt", "--kind", "a", "--name", "shop", "--server", "express", "--backend-port", "8800", "--yes"});
  EXPECT_EQ(adopted.exitStatus, 1) << adopted.out;
  EXPECT_FALSE(fs::exists(outside + "/planted"));
}

TEST(UpdateHostile, AdoptionNeedsAProject) {
  TempDir dir;
  writeFile(dir.path + "/notes.txt", "mine\n");
  RunResult adopted = update(
      dir.path, {"--adopt", "--kind", "a", "--name", "shop", "--server", "express", "--backend-port", "8800", "--yes"});
  EXPECT_EQ(adopted.exitStatus, 1) << adopted.out;
  EXPECT_NE(adopted.out.find("In diesem Ordner liegt kein Projekt von projektstart"), std::string::npos) << adopted.out;
  EXPECT_EQ(treeOf(dir.path), (Tree{{"notes.txt", "mine\n"}}));
}

// A file the user saves at a path that the update creates or removes, while
// it runs: it stays as saved, the state keeps its old record, and the
// update says so and ends with 1.
TEST(UpdateHostile, AFileSavedAtANewOrARemovedPathWhileTheUpdateRunsStays) {
  for (const std::string path : {"backend/.nvmrc", "backend/jest.config.js"}) {
    SCOPED_TRACE(path);
    TempDir dir;
    ASSERT_EQ(run(dir.path, "", {.args = kSmall}).exitStatus, 0);
    const std::string state = readFile(dir.path + "/.projektstart.json");
    const std::string before = exists(dir.path + "/" + path) ? readFile(dir.path + "/" + path) : "";
    RunResult result = run(dir.path, "",
                           {.env = {{"PROJEKTSTART_TEST_EDIT_AFTER_FIRST", dir.path + "/" + path}},
                            .program = kAltered,
                            .args = {"update", "--yes"}});
    EXPECT_EQ(result.exitStatus, 1) << result.out;
    EXPECT_NE(result.out.find("Fehler beim Schreiben von " + path + ": die Datei "), std::string::npos) << result.out;
    EXPECT_EQ(readFile(dir.path + "/" + path), before + "# saved while the update ran\n");
    EXPECT_EQ(readFile(dir.path + "/.projektstart.json"), state);
  }
}

TEST(UpdateHostile, ItsOwnOutputMustArrive) {
  TempDir dir;
  ASSERT_EQ(run(dir.path, "", {.args = kSmall}).exitStatus, 0);
  const Tree before = treeOf(dir.path);
  RunResult result =
      run(dir.path, "", {.shellFirst = "exec >/dev/full", .program = kAltered, .args = {"update", "--yes"}});
  EXPECT_EQ(result.exitStatus, 74) << result.err;
  EXPECT_NE(result.err.find("projektstart: die Ausgabe ließ sich nicht schreiben"), std::string::npos) << result.err;
  EXPECT_EQ(treeOf(dir.path), before) << "nothing is written that the user cannot be told of";
}

}  // namespace
}  // namespace e2e
