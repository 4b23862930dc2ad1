// The generators as a user runs them: the commands in order with their
// exact words, the files, the messages and the exit statuses, and what a
// failure at each step leaves behind.

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

#include "golden_plans.h"
#include "harness.h"

namespace e2e {
namespace {

using Commands = std::vector<std::vector<std::string>>;

// The commands of each kind, with their exact words, are its golden plan's
// (golden_plans.h): a run without arguments runs what -n --latest shows for
// the same answers.

// The medium project's commands before its backend folder: the frontend's.
Commands frontendCommands() {
  Commands commands;
  for (const PlannedCommand& command : goldenPlanCommands("b-express-latest")) {
    if (command.folder == "backend") break;
    commands.push_back(command.words);
  }
  return commands;
}

// The one command of the medium project that is no package tool's: the
// frontend's repository removed.
std::vector<std::string> removeGit() {
  for (const auto& words : goldenPlanWords("b-express-latest")) {
    if (words.front() == "rm") return words;
  }
  ADD_FAILURE() << "no rm in the plan of b-express";
  return {};
}

const std::vector<const char*> kProgramFiles = {"backend/tsconfig.json", "backend/src/index.ts", "Dockerfile",
                                                "docker-compose.yml",    ".gitignore",           ".dockerignore",
                                                ".vscode/tasks.json",    ".vscode/launch.json"};

TEST(Generators, RunTheirCommandsInOrderWithExactWords) {
  struct Case {
    char option;
    const char* server;
    const char* plan;  // the golden plan of the same answers
    std::size_t commands;
    std::string done;
  };
  const std::vector<Case> cases = {
      {'a', "express", "a-express-latest", 3, kSmallDone},
      {'a', "fastify", "a-fastify-latest", 4, kSmallDone},
      {'b', "express", "b-express-latest", 6, kMediumDone},
      {'b', "fastify", "b-fastify-latest", 6, kMediumDone},
  };
  for (const auto& c : cases) {
    TempDir dir;
    RunResult result = run(dir.path, answers(c.option, c.server));
    SCOPED_TRACE(std::string(1, c.option) + " " + c.server);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const Commands planned = goldenPlanWords(c.plan);
    EXPECT_EQ(planned.size(), c.commands) << "the plan of " << c.plan;
    EXPECT_EQ(loggedCommands(dir.path), planned);
    ASSERT_GE(plainText(result.out).size(), c.done.size());
    EXPECT_EQ(plainText(result.out).substr(plainText(result.out).size() - c.done.size()), c.done);
    for (const char* file : kProgramFiles) EXPECT_TRUE(isRegularFile(dir.path + "/" + file)) << file;
  }
}

TEST(Generators, SmallProjectLeavesAnEmptyStaticFolderAndTheChosenSource) {
  for (const char* server : {"express", "fastify"}) {
    TempDir dir;
    RunResult result = run(dir.path, answers('a', server));
    ASSERT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path + "/backend/src/static"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path + "/backend/src/static"));
    std::string source = readFile(dir.path + "/backend/src/index.ts");
    EXPECT_EQ(source.find(std::string("import ") + server + " from '" + server + "'"), 0u) << server;
    EXPECT_FALSE(exists(dir.path + "/frontend"));
    EXPECT_NE(readFile(dir.path + "/.vscode/tasks.json").find("\"label\": \"Kill8800\""), std::string::npos);
    EXPECT_EQ(readFile(dir.path + "/.vscode/tasks.json").find("Start Frontend"), std::string::npos);
  }
}

TEST(Generators, MediumProjectAdjustsTheFrontendManifest) {
  TempDir dir;
  RunResult result = run(dir.path, answers('b', "express"));
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(readFile(dir.path + "/frontend/package.json"),
            "{\n"
            "  \"name\": \"frontend\",\n"
            "  \"port\": 3000,\n"
            "  \"private\": true,\n"
            "  \"proxy\": \"http://localhost:8800\",\n"
            "  \"scripts\": {\n"
            "    \"build\": \"react-scripts build\",\n"
            "    \"start\": \"BROWSER=None react-scripts start\"\n"
            "  },\n"
            "  \"version\": \"0.1.0\"\n"
            "}");
  EXPECT_TRUE(isRegularFile(dir.path + "/frontend/tsconfig.json"));
  // The development server reads its port from here; .env would be left out
  // of the repository by the generated .gitignore.
  EXPECT_EQ(readFile(dir.path + "/frontend/.env.development"), "PORT=3000\n");
  EXPECT_FALSE(exists(dir.path + "/frontend/.env"));
  EXPECT_FALSE(exists(dir.path + "/backend/src/static"));
  EXPECT_NE(readFile(dir.path + "/.vscode/launch.json").find("http://localhost:3000"), std::string::npos);
  EXPECT_NE(readFile(dir.path + "/.vscode/tasks.json").find("\"label\": \"Kill3000\""), std::string::npos);
}

TEST(Generators, TheBackendManifestIsMadeInsideTheBackendFolder) {
  for (char option : {'a', 'b'}) {
    TempDir dir;
    std::string where = dir.path + "/../init-dir";
    RunResult result = run(dir.path, answers(option, "express"),
                           {.env = {{"STANDIN_SCRIPT_npm", "if [ \"$1\" = init ]; then pwd -P > " + where + "; fi"}}});
    ASSERT_EQ(result.exitStatus, 0);
    EXPECT_EQ(readFile(where), std::filesystem::canonical(dir.path + "/backend").string() + "\n") << option;
  }
}

// The frontend set-up files come after the backend files, right before the
// manifest edits, and only where create-react-app made the app.
TEST(Generators, MediumProjectGetsTheFrontendSetUpFilesBeforeTheManifestEdits) {
  TempDir dir;
  const std::string order = dir.path + "/../order";
  // The stand-in npm's last call (the dev install) notes what is there by
  // then; the manifest is still as the frontend tool wrote it.
  const std::string note =
      R"([ "$3" = backend ] && [ "$4" = --save-dev ] && /bin/ls -A frontend frontend/src > )" + order;
  RunResult result = run(dir.path, "b\nshop-app\nfastify\n\n\n4321\n", {.env = {{"STANDIN_SCRIPT_npm", note}}});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(readFile(order), "frontend:\n.git\npackage.json\nsrc\n\nfrontend/src:\n") << "nothing written before";
  EXPECT_EQ(readFile(dir.path + "/frontend/src/react-app-env.d.ts"), "/// <reference types=\"react-scripts\" />\n");
  EXPECT_TRUE(isRegularFile(dir.path + "/frontend/tsconfig.json"));
  EXPECT_EQ(readFile(dir.path + "/frontend/.env.development"), "PORT=4321\n");
  EXPECT_NE(readFile(dir.path + "/frontend/package.json").find("\"port\": 4321"), std::string::npos);
}

TEST(Generators, AnExistingFrontendConfigurationIsKept) {
  TempDir dir;
  std::filesystem::create_directory(dir.path + "/frontend");
  std::filesystem::create_directory(dir.path + "/frontend/src");
  writeFile(dir.path + "/frontend/tsconfig.json", "{\"mine\": true}");
  writeFile(dir.path + "/frontend/src/react-app-env.d.ts", "// mine\n");
  writeFile(dir.path + "/frontend/.env.development", "");
  RunResult result = run(dir.path, answers('b', "express"));
  ASSERT_EQ(result.exitStatus, 0);
  EXPECT_EQ(readFile(dir.path + "/frontend/tsconfig.json"), "{\"mine\": true}");
  EXPECT_EQ(readFile(dir.path + "/frontend/src/react-app-env.d.ts"), "// mine\n");
  EXPECT_EQ(readFile(dir.path + "/frontend/.env.development"), "") << "an empty file is a file the user keeps";
}

TEST(Generators, BothWebProjectsGetAJestConfigurationUnlessOneIsThere) {
  for (char option : {'a', 'b'}) {
    TempDir dir;
    ASSERT_EQ(run(dir.path, answers(option, "express")).exitStatus, 0);
    const std::string config = readFile(dir.path + "/backend/jest.config.js");
    EXPECT_NE(config.find("preset: 'ts-jest'"), std::string::npos) << option;
    EXPECT_NE(config.find("testEnvironment: 'node'"), std::string::npos) << option;
  }
  TempDir dir;
  std::filesystem::create_directories(dir.path + "/backend/src/static");
  writeFile(dir.path + "/backend/jest.config.js", "module.exports = {};\n");
  ASSERT_EQ(run(dir.path, answers('a', "fastify")).exitStatus, 0);
  EXPECT_EQ(readFile(dir.path + "/backend/jest.config.js"), "module.exports = {};\n");
}

// A failure to write a frontend set-up file is reported, and the run goes on.
TEST(Generators, AFrontendSetUpFileThatCannotBeWrittenIsReported) {
  TempDir dir;
  // The frontend tool made the app but no src folder.
  RunResult result =
      run(dir.path, answers('b', "express"), {.env = {{"STANDIN_SCRIPT_npx", "/bin/rmdir frontend/src"}}});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  const std::string line =
      "Fehler beim Schreiben der Frontend-Konfiguration: open frontend/src/react-app-env.d.ts: "
      "No such file or directory\n";
  EXPECT_NE(plainText(result.out).find(line), std::string::npos) << plainText(result.out);
  EXPECT_TRUE(isRegularFile(dir.path + "/frontend/tsconfig.json"));
  EXPECT_TRUE(isRegularFile(dir.path + "/frontend/.env.development"));
  EXPECT_EQ(entriesIn(dir.path + "/frontend"),
            (std::set<std::string>{".env.development", ".git", "package.json", "tsconfig.json"}))
      << "no temporary file is left";
}

TEST(Generators, FailedCommandsAreReportedAndTheSequenceGoesOn) {
  TempDir dir;
  RunResult result = run(dir.path, answers('a', "fastify"), {.env = {{"STANDIN_EXIT_npm", "3"}}});
  EXPECT_EQ(result.exitStatus, 0);
  const std::string line = "Fehler beim Ausführen des Befehls npm: exit status 3\n";
  std::string expected = kSmallStart + line + line + line + line + kSmallDone;
  ASSERT_GE(plainText(result.out).size(), expected.size());
  EXPECT_EQ(plainText(result.out).substr(plainText(result.out).size() - expected.size()), expected);
}

TEST(Generators, SmallProjectStopsWhenTheBackendFolderCannotBeMade) {
  TempDir dir;
  writeFile(dir.path + "/backend", "a file, not a folder");
  RunResult result = run(dir.path, answers('a', "express"));
  EXPECT_EQ(result.exitStatus, 1);
  std::string tail =
      kSmallStart + "Fehler beim Erstellen des statischen Verzeichnisses: mkdir backend: Not a directory\n";
  ASSERT_GE(plainText(result.out).size(), tail.size());
  EXPECT_EQ(plainText(result.out).substr(plainText(result.out).size() - tail.size()), tail);
  EXPECT_TRUE(loggedCommands(dir.path).empty());
  EXPECT_EQ(readFile(dir.path + "/backend"), "a file, not a folder");
  for (const char* file : kProgramFiles) EXPECT_FALSE(exists(dir.path + "/" + file)) << file;
}

TEST(Generators, MediumProjectStopsWhenTheBackendFolderCannotBeMade) {
  TempDir dir;
  writeFile(dir.path + "/backend", "");
  RunResult result = run(dir.path, answers('b', "express"));
  EXPECT_EQ(result.exitStatus, 1);
  std::string tail = "Fehler beim Erstellen des Backend-Verzeichnisses: mkdir backend: Not a directory\n";
  ASSERT_GE(plainText(result.out).size(), tail.size());
  EXPECT_EQ(plainText(result.out).substr(plainText(result.out).size() - tail.size()), tail);
  EXPECT_EQ(loggedCommands(dir.path), frontendCommands());
  EXPECT_EQ(frontendCommands().size(), 3u) << "create-react-app, the repository's removal, the frontend's install";
  for (const char* file : kProgramFiles) EXPECT_FALSE(exists(dir.path + "/" + file)) << file;
  // The frontend holds what the tool made, and nothing of the program's own.
  EXPECT_EQ(entriesIn(dir.path + "/frontend"), (std::set<std::string>{".git", "package.json", "src"}));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path + "/frontend/src"));
}

// A folder in the way of each rendered file in turn: the files before it
// are written, nothing after it, and the run ends with a fatal failure.
TEST(Generators, AFileThatCannotBeWrittenStopsTheRunThere) {
  struct Case {
    char option;
    std::vector<std::string> order;  // the rendered files in the order they are written
  };
  const std::vector<Case> cases = {
      {'a', {"backend/tsconfig.json", "backend/src/index.ts", "Dockerfile", "docker-compose.yml"}},
      {'b', {"backend/tsconfig.json", "docker-compose.yml", "backend/src/index.ts", "Dockerfile"}},
  };
  for (const auto& c : cases) {
    for (std::size_t blocked = 0; blocked < c.order.size(); ++blocked) {
      TempDir dir;
      SCOPED_TRACE(std::string(1, c.option) + " blocked at " + c.order[blocked]);
      std::filesystem::create_directories(dir.path + "/" + c.order[blocked]);
      RunResult result = run(dir.path, answers(c.option, "express"));
      EXPECT_EQ(result.exitStatus, 2);
      EXPECT_EQ(result.err.find("panic: open " + c.order[blocked] + ": Is a directory\n"), 0u) << result.err;
      for (std::size_t i = 0; i < c.order.size(); ++i) {
        EXPECT_EQ(isRegularFile(dir.path + "/" + c.order[i]), i < blocked) << c.order[i];
      }
      for (const char* file : {".gitignore", ".dockerignore", ".vscode"}) EXPECT_FALSE(exists(dir.path + "/" + file));
      EXPECT_EQ(plainText(result.out).find("erfolgreich"), std::string::npos);
      if (c.option == 'b') {
        EXPECT_EQ(readFile(dir.path + "/frontend/package.json").find("proxy"), std::string::npos)
            << "no manifest edit after the failure";
      }
    }
  }
}

TEST(Generators, WithoutNpmAndNpxTheMediumRunEndsAtTheManifest) {
  TempDir dir;
  std::string tools = dir.path + "/../only-rm";
  makeStandIns(tools, {"rm"});
  RunResult result = run(dir.path, answers('b', "fastify"), {.env = {{"PATH", tools}}});
  EXPECT_EQ(result.exitStatus, 2);
  auto notFound = [](const char* name) {
    return std::string("Fehler beim Ausführen des Befehls ") + name + ": exec: \"" + name +
           "\": executable file not found in $PATH\n";
  };
  // rm runs, as nothing was at frontend/.git before the run.
  EXPECT_EQ(loggedCommands(dir.path), (Commands{removeGit()}));
  // Five failure lines, none for rm, and nothing else after the start.
  std::string expected =
      kMediumStart + notFound("npx") + notFound("npm") + notFound("npm") + notFound("npm") + notFound("npm");
  ASSERT_GE(plainText(result.out).size(), expected.size());
  EXPECT_EQ(plainText(result.out).substr(plainText(result.out).size() - expected.size()), expected);
  EXPECT_FALSE(exists(dir.path + "/frontend"));
  EXPECT_EQ(result.err.find("panic: open frontend/package.json: No such file or directory\n"), 0u) << result.err;
  for (const char* file : {"backend/tsconfig.json", "docker-compose.yml", "backend/src/index.ts", "Dockerfile"}) {
    EXPECT_TRUE(isRegularFile(dir.path + "/" + file)) << file;
  }
  for (const char* file : {".gitignore", ".dockerignore", ".vscode"}) EXPECT_FALSE(exists(dir.path + "/" + file));
}

TEST(Generators, ManifestWithoutScriptsStopsAtTheStartScript) {
  TempDir dir;
  RunResult result = run(
      dir.path, answers('b', "express"),
      {.env = {{"STANDIN_SCRIPT_npx", R"(/bin/mkdir -p frontend && printf '{"name": "x"}' > frontend/package.json)"}}});
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.err.find("panic: scripts not a valid object\n"), 0u) << result.err;
  EXPECT_EQ(readFile(dir.path + "/frontend/package.json"),
            "{\n  \"name\": \"x\",\n  \"proxy\": \"http://localhost:8800\"\n}");
  EXPECT_FALSE(exists(dir.path + "/.vscode"));
}

TEST(Generators, ASecondRunReplacesTheFilesAndKeepsTheWorkspace) {
  TempDir dir;
  ASSERT_EQ(run(dir.path, answers('a', "express")).exitStatus, 0);
  writeFile(dir.path + "/Dockerfile", "changed");
  writeFile(dir.path + "/.gitignore", "mine\n");
  writeFile(dir.path + "/.vscode/tasks.json", "{}");
  RunResult second = run(dir.path, answers('a', "fastify"));
  EXPECT_EQ(second.exitStatus, 0);
  EXPECT_NE(readFile(dir.path + "/Dockerfile"), "changed");
  EXPECT_EQ(readFile(dir.path + "/backend/src/index.ts").find("import fastify"), 0u);
  EXPECT_EQ(readFile(dir.path + "/.gitignore"), "mine\n");
  EXPECT_EQ(readFile(dir.path + "/.vscode/tasks.json"), "{}");
  EXPECT_EQ(plainText(second.out).substr(plainText(second.out).size() - kSmallDone.size()), kSmallDone);
}

std::string golden(const std::string& name) { return readFile(std::string(TEST_SOURCE_DIR) + "/unit/golden/" + name); }

// A run without arguments writes the backend's and the container's texts as
// they stand: each file as its golden rendering for shop-app at the default
// ports, the medium image's CMD in shell form (the shell waits for the
// backend), and no backend with a signal handler of its own.
TEST(Generators, ARunWithoutArgumentsWritesTheBackendAndContainerTextsAsTheyStand) {
  struct Case {
    char option;
    std::string server;
    std::string index;
    std::string dockerfile;
    std::string compose;
    std::string command;  // the Dockerfile's last line
  };
  const std::string mediumCommand = "\tCMD sh -c \"nginx -g 'daemon off;' & node backend/dist/index.js\"";
  const std::string smallCommand = "\tCMD [\"node\", \"dist/index.js\"]";
  const std::vector<Case> cases = {
      {'a', "express", "SmallWebProjectExpressIndexTemplate", "SmallWebProjectDockerfileTemplate",
       "DockerComposeTemplate", smallCommand},
      {'a', "fastify", "SmallWebProjectFastifyIndexTemplate", "SmallWebProjectDockerfileTemplate",
       "DockerComposeTemplate", smallCommand},
      {'b', "express", "MediumProjectExpressIndexTemplate", "MediumProjectDockerfileTemplate",
       "MediumProjectDockerComposeTemplate", mediumCommand},
      {'b', "fastify", "MediumProjectFastifyIndexTemplate", "MediumProjectDockerfileTemplate",
       "MediumProjectDockerComposeTemplate", mediumCommand},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.option) + " " + c.server);
    TempDir dir;
    ASSERT_EQ(run(dir.path, answers(c.option, c.server)).exitStatus, 0);
    const std::string index = readFile(dir.path + "/backend/src/index.ts");
    const std::string dockerfile = readFile(dir.path + "/Dockerfile");
    EXPECT_EQ(index, golden(c.index));
    EXPECT_EQ(dockerfile, golden(c.dockerfile));
    EXPECT_EQ(readFile(dir.path + "/docker-compose.yml"), golden(c.compose));
    EXPECT_EQ(readFile(dir.path + "/backend/tsconfig.json"), golden("BackendTsConfigTemplate"));
    EXPECT_EQ(dockerfile.substr(dockerfile.rfind('\n') + 1), c.command);
    EXPECT_EQ(index.find("process.on("), std::string::npos) << index;
  }
}

TEST(Generators, ContainerFilesDoNotDependOnTheServer) {
  std::array<std::string, 2> dockerfile;
  std::array<std::string, 2> compose;
  int i = 0;
  for (const char* server : {"express", "fastify"}) {
    TempDir dir;
    ASSERT_EQ(run(dir.path, answers('b', server)).exitStatus, 0);
    dockerfile[i] = readFile(dir.path + "/Dockerfile");
    compose[i] = readFile(dir.path + "/docker-compose.yml");
    ++i;
  }
  EXPECT_EQ(dockerfile[0], dockerfile[1]);
  EXPECT_EQ(compose[0], compose[1]);
  EXPECT_NE(compose[0].find("shop-app_container"), std::string::npos);
}

}  // namespace
}  // namespace e2e
