// No silent replace where options drive a run: a run with an answer option
// or --yes that would replace or edit the user's files, or find the folder
// that a tool makes, asks on a terminal and stops elsewhere, unless
// --overwrite. A run without them replaces as the dialogue always has, typed
// on a terminal or piped.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <vector>

#include "harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

const std::string kMine = "the user's own\n";
const std::string kQuestion = "Fortfahren und ersetzen? (j/N): ";
const std::string kNothingChanged = "Nichts wurde geändert. Abbruch.\n";
const std::string kRefused = "projektstart: ersetzt wird nur mit --overwrite; nichts wurde geändert. Abbruch.\n";

std::string there(const std::vector<std::string>& paths) {
  std::string text = kThereHeading;
  for (const auto& path : paths) text += "  " + path + "\n";
  return text;
}

RunResult onTerminal(const std::string& cwd, const Args& args, const std::string& typed) {
  RunSetup setup;
  setup.args = args;
  setup.terminal = true;
  return run(cwd, typed, setup);
}

// A project folder with the user's own Dockerfile and docker-compose.yml.
void layDownUserFiles(const std::string& dir) {
  writeFile(dir + "/Dockerfile", kMine);
  writeFile(dir + "/docker-compose.yml", kMine);
}

void expectUntouched(const TempDir& dir) {
  EXPECT_TRUE(loggedCommands(dir.path).empty());
  EXPECT_EQ(readFile(dir.path + "/Dockerfile"), kMine);
  EXPECT_EQ(readFile(dir.path + "/docker-compose.yml"), kMine);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path)) ++entries;
  EXPECT_EQ(entries, 2u) << "nothing but the user's files";
}

TEST(Guard, OnATerminalWithAnAnswerOptionOnlyJReplaces) {
  // One answer option, the other questions typed.
  const Args server = {"--server", "express"};
  const std::string port = std::to_string(freePort());
  const std::string dialogue = kMenu + kNamePrompt + portPrompt("Backend", 8800);
  const std::string list = there({"Dockerfile", "docker-compose.yml"});
  struct Case {
    Args args;
    std::string typed;
    std::string head;  // before the list
    bool replaced;
  };
  const std::vector<Case> cases = {
      {server, "a\nshop\n\nj\n", dialogue, true},
      {server, "a\nshop\n\n J\n", dialogue, true},
      {server, "a\nshop\n\nn\n", dialogue, false},
      {server, "a\nshop\n\n\n", dialogue, false},
      {server, "a\nshop\n\nja\n", dialogue, false},
      {server, "a\nshop\n\n\x04", dialogue, false},
      // with options, the questions left and then the guard's
      {{"--kind", "a", "--name", "shop"},
       "express\n\nj\n",
       std::string(kServerPrompt) + portPrompt("Backend", 8800),
       true},
      {{"--kind", "a", "--name", "shop", "--server", "express", "--backend-port", port}, "J\n", "", true},
      {{"--kind", "a", "--name", "shop", "--server", "express", "--backend-port", port}, "\x04", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args) + " " + ::testing::PrintToString(c.typed));
    TempDir dir;
    layDownUserFiles(dir.path);
    RunResult result = onTerminal(dir.path, c.args, c.typed);
    EXPECT_EQ(result.err, "");
    const std::string asked = support::concat(c.head, list, kQuestion);
    if (c.replaced) {
      EXPECT_EQ(result.exitStatus, 0);
      EXPECT_EQ(plainText(result.out).substr(0, asked.size() + kSmallStart.size()), asked + kSmallStart);
      EXPECT_NE(readFile(dir.path + "/Dockerfile"), kMine);
      EXPECT_NE(readFile(dir.path + "/docker-compose.yml"), kMine);
      EXPECT_EQ(loggedCommands(dir.path).size(), 3u);
    } else {
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_EQ(plainText(result.out), asked + kNothingChanged);
      expectUntouched(dir);
    }
  }
}

// A folder that a tool lays down itself is not replaced when it is there: the
// tool does not lay it down anew, and the list says which later steps change
// what is in it.
TEST(Guard, AFolderThatTheToolMakesCountsToo) {
  struct Case {
    Args args;
    std::string folder;
    std::string listed;
  };
  const std::vector<Case> cases = {
      {{"--kind", "b", "--name", "shop", "--server", "express", "--frontend", "cra", "--yes"},
       "frontend",
       "  frontend/ (npx create-react-app@5.1.0); was dort ist, ändern danach:\n"
       "    npm install --prefix frontend …\n"
       "    frontend/package.json (bearbeitet)\n"},
      {{"--kind", "c", "--name", "app", "--yes"},
       "MyReactNativeApp",
       "  MyReactNativeApp/ (npx @react-native-community/cli@21.1.2); kein späterer Schritt ändert, was dort ist\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    fs::create_directory(dir.path + "/" + c.folder);
    RunResult result = run(dir.path, "", {.args = c.args});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(plainText(result.out), "");
    EXPECT_EQ(result.err, "Schon vorhanden, das Werkzeug legt es nicht neu an:\n" + c.listed + kRefused);
    EXPECT_TRUE(loggedCommands(dir.path).empty());
  }
}

// The files a run edits rather than replaces count as the replaced ones do:
// the manifest of a frontend that is there, a backend's package.json that npm
// installs into. Only what is there is listed: a path whose status cannot be
// queried is not.
TEST(Guard, FilesTheRunEditsCountAsReplacedOnesAndOnlyWhatIsThereIsListed) {
  const std::string edited = "Schon vorhanden, der Lauf würde bearbeiten:\n";
  struct Case {
    std::string what;
    Args args;
    std::vector<std::string> files;
    std::string err;
  };
  const Args medium = {"--kind",         "b",    "--name",       "shop", "--server",        "express",
                       "--backend-port", "8800", "--nginx-port", "80",   "--frontend-port", "3000",
                       "--frontend",     "cra",  "--yes"};
  const Args small = {"--kind", "a", "--name", "shop", "--server", "express", "--backend-port", "8800", "--yes"};
  const std::vector<Case> cases = {
      {"the backend's manifest", small, {"backend/package.json"}, edited + "  backend/package.json\n" + kRefused},
      {"the frontend's manifest and the backend's",
       medium,
       {"frontend/package.json", "backend/package.json"},
       edited + "  frontend/package.json\n  backend/package.json\n" +
           "Schon vorhanden, das Werkzeug legt es nicht neu an:\n"
           "  frontend/ (npx create-react-app@5.1.0); was dort ist, ändern danach:\n"
           "    npm install --prefix frontend …\n"
           "    frontend/package.json (bearbeitet)\n" +
           kRefused},
      // backend is a file: nothing below it is there, and the run stops at
      // the folder it cannot make before it would write anything.
      {"paths below a file", small, {"backend"}, ""},
  };
  // A manifest of the user's that the run's edits can read.
  const std::string kMine = R"({"name": "mine", "scripts": {}})";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const auto& file : c.files) {
      fs::create_directories(fs::path(dir.path + "/" + file).parent_path());
      writeFile(dir.path + "/" + file, kMine);
    }
    RunResult result = run(dir.path, "", {.args = c.args});
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(loggedCommands(dir.path).empty());
    for (const auto& file : c.files) EXPECT_EQ(readFile(dir.path + "/" + file), kMine);
    if (c.err.empty()) continue;
    // On a terminal the guard asks about them, and "j" goes on.
    TempDir asked;
    for (const auto& file : c.files) {
      fs::create_directories(fs::path(asked.path + "/" + file).parent_path());
      writeFile(asked.path + "/" + file, kMine);
    }
    Args args(c.args.begin(), c.args.end() - 1);
    RunResult yes = onTerminal(asked.path, args, "j\n");
    EXPECT_EQ(plainText(yes.out).substr(0, c.err.size() - kRefused.size()),
              c.err.substr(0, c.err.size() - kRefused.size()));
    EXPECT_EQ(yes.exitStatus, 0) << plainText(yes.out) << yes.err;
    EXPECT_FALSE(loggedCommands(asked.path).empty());
  }
}

TEST(Guard, OptionsOrYesWithoutATerminalStopUnlessOverwrite) {
  const std::string port = std::to_string(freePort());
  const std::string list = there({"Dockerfile", "docker-compose.yml"});
  struct Case {
    Args args;
    std::string input;
    bool terminal;
    int status;
    std::string err;
  };
  const std::vector<Case> cases = {
      // answers from options, input no terminal
      {{"--kind", "a", "--name", "shop", "--server", "express"}, "\nj\n", false, 1, list + kRefused},
      {{"--server", "express"}, "a\nshop\n\nj\n", false, 1, list + kRefused},
      // --yes, with or without a terminal: nothing is asked
      {{"-y", "--kind", "a", "--name", "shop", "--server", "express"}, "j\n", false, 1, list + kRefused},
      {{"-y", "--kind", "a", "--name", "shop", "--server", "express"}, "j\n", true, 1, list + kRefused},
      // --overwrite: replaced without a word
      {{"--kind", "a", "--name", "shop", "--server", "express", "--overwrite"}, "\n", false, 0, ""},
      {{"-y", "--overwrite", "--kind", "a", "--name", "shop", "--server", "express"}, "", true, 0, ""},
      {{"--overwrite", "--kind", "a", "--name", "shop", "--server", "express", "--backend-port", port},
       "",
       true,
       0,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args) + (c.terminal ? " on a terminal" : ""));
    TempDir dir;
    layDownUserFiles(dir.path);
    RunResult result = c.terminal ? onTerminal(dir.path, c.args, c.input) : run(dir.path, c.input, {.args = c.args});
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(plainText(result.out).find(kQuestion), std::string::npos);
    if (c.status == 0) {
      EXPECT_NE(readFile(dir.path + "/Dockerfile"), kMine);
      const std::string done = beforeNextSteps(plainText(result.out));
      EXPECT_EQ(done.substr(done.size() - kSmallDone.size()), kSmallDone);
      EXPECT_NE(done.size(), plainText(result.out).size()) << "no next steps after a run with answer options";
    } else {
      EXPECT_EQ(plainText(result.out).find(kSmallStart), std::string::npos);
      expectUntouched(dir);
    }
  }
}

// Without arguments the run is the dialogue as specified, which replaces
// these four files on purpose: typed on a terminal it asks nothing more and
// does what the same answers piped in do, byte for byte. The "n" typed after
// the answers would refuse a question, were one asked.
TEST(Guard, WithoutArgumentsATerminalRunReplacesTheFourFilesAsPipedAnswersDo) {
  const std::vector<std::string> four = {"Dockerfile", "docker-compose.yml", "backend/tsconfig.json",
                                         "backend/src/index.ts"};
  for (const std::string answers : {"a\nshop\nexpress\n\n", "b\nshop\nfastify\n\n\n\n"}) {
    SCOPED_TRACE(::testing::PrintToString(answers));
    std::array<TempDir, 2> dirs;
    std::array<RunResult, 2> runs;
    for (std::size_t i = 0; i < 2; ++i) {
      fs::create_directories(dirs[i].path + "/backend/src");
      for (const std::string& path : four) writeFile(dirs[i].path + "/" + path, kMine);
    }
    runs[0] = onTerminal(dirs[0].path, {}, answers + "n\n");
    runs[1] = run(dirs[1].path, answers + "n\n");
    EXPECT_EQ(runs[0].exitStatus, 0);
    EXPECT_EQ(runs[0].err, "");
    EXPECT_EQ(runs[0].out, runs[1].out);
    EXPECT_EQ(runs[0].out.find(kQuestion), std::string::npos);
    EXPECT_EQ(runs[0].out.find("Schon vorhanden"), std::string::npos);
    EXPECT_EQ(runs[1].exitStatus, 0);
    EXPECT_EQ(loggedCommands(dirs[0].path), loggedCommands(dirs[1].path));
    for (const std::string& path : four) {
      const std::string written = readFile(dirs[0].path + "/" + path);
      EXPECT_NE(written, kMine) << path;
      EXPECT_EQ(written, readFile(dirs[1].path + "/" + path)) << path;
    }
  }
}

TEST(Guard, PipedAnswersWithoutOptionsReplaceAsTheyAlwaysDid) {
  TempDir dir;
  layDownUserFiles(dir.path);
  RunResult result = run(dir.path, "a\nshop\nexpress\n\n");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(plainText(result.out).find("Schon vorhanden"), std::string::npos);
  EXPECT_NE(readFile(dir.path + "/Dockerfile"), kMine);
}

TEST(Guard, ADryRunOnlyShowsWhatIsThere) {
  const std::string port = std::to_string(freePort());
  for (bool terminal : {false, true}) {
    TempDir dir;
    layDownUserFiles(dir.path);
    Args args = {"-n", "--kind", "a", "--name", "shop", "--server", "express", "--backend-port", port};
    RunResult result = terminal ? onTerminal(dir.path, args, "j\n") : run(dir.path, "", {.args = args});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_NE(plainText(result.out).find("  Datei ersetzt: Dockerfile\n"), std::string::npos) << plainText(result.out);
    const std::string tail = there({"Dockerfile", "docker-compose.yml"});
    ASSERT_GE(plainText(result.out).size(), tail.size());
    EXPECT_EQ(plainText(result.out).substr(plainText(result.out).size() - tail.size()), tail);
    expectUntouched(dir);
  }
}

}  // namespace
}  // namespace e2e
