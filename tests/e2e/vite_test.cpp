// The medium project with --frontend vite as a user makes it: the commands
// with their exact words in order, the files it writes (each the text its
// golden file pins, for shop-app at the default ports), the option with
// asked questions, its misfits, its plan, a frontend that create-vite
// leaves alone, and that --frontend cra is the run without the option.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "golden_plans.h"
#include "harness.h"

namespace e2e {
namespace {

using Args = std::vector<std::string>;
using Commands = std::vector<std::vector<std::string>>;

// The commands of the Vite project for `server` with their exact words,
// as its golden plan names them (golden_plans.h).
Commands viteCommands(const std::string& server) { return goldenPlanWords("b-vite-" + server); }

// What waits for the app that create-vite made.
constexpr std::string_view kAppMade = "create-vite die App gemacht hat";

// Those of the commands that do not wait for create-vite's app, and those
// that do (the PWA plugin's install).
Commands viteCommands(const std::string& server, bool waitingForTheApp) {
  Commands commands;
  for (const PlannedCommand& command : goldenPlanCommands("b-vite-" + server)) {
    if ((command.condition == kAppMade) == waitingForTheApp) commands.push_back(command.words);
  }
  return commands;
}

// What the stand-in's create-vite writes as the frontend's manifest.
const std::string kCreateViteManifest =
    "{\n  \"name\": \"frontend\",\n  \"private\": true,\n  \"version\": \"0.0.0\",\n  \"type\": \"module\",\n"
    "  \"scripts\": {\n    \"dev\": \"vite\",\n    \"build\": \"tsc -b && vite build\"\n  }\n}\n";

const Args kViteOptions = {"--kind", "b", "--name", "shop-app", "--frontend", "vite", "--yes"};

// One command at a time, so that the commands come in the plan's order.
Args viteOptions(const std::string& server) {
  Args args = kViteOptions;
  args.insert(args.end(), {"--server", server, "--jobs", "1"});
  return args;
}

std::string golden(const std::string& name) { return readFile(std::string(TEST_SOURCE_DIR) + "/unit/golden/" + name); }

// What a run with an answer option ends with: the success message, then
// the next steps, the frontend's development server started with its own
// script.
void expectDoneWithNextSteps(const std::string& out, const std::string& frontendStart = "npm run dev") {
  const auto done = out.find(kMediumDone);
  ASSERT_NE(done, std::string::npos) << out;
  const std::string after = out.substr(done + kMediumDone.size());
  EXPECT_EQ(after.rfind("\nNächste Schritte im Projektordner:\n", 0), 0u) << after;
  EXPECT_NE(after.find("  (cd frontend && " + frontendStart + ")"), std::string::npos) << after;
}

TEST(ViteFrontend, RunsItsCommandsInOrderWithExactWordsAndWritesItsFiles) {
  struct Case {
    const char* server;
    bool piped;  // the questions answered on standard input, the tool as an option
  };
  const std::vector<Case> cases = {{"express", false}, {"fastify", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.server) + (c.piped ? ", answers piped" : ", answers as options"));
    TempDir dir;
    RunResult result = c.piped ? run(dir.path, answers('b', c.server), {.args = {"--frontend", "vite", "--jobs", "1"}})
                               : run(dir.path, "", {.args = viteOptions(c.server)});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const Commands planned = viteCommands(c.server);
    EXPECT_EQ(planned.size(), 6u) << "create-vite, its packages, the PWA plugin, the backend's three";
    EXPECT_EQ(loggedCommands(dir.path), planned);
    expectDoneWithNextSteps(plainText(result.out));
    // Each file as its text renders for shop-app at 8800, 80 and 3000; --frontend
    // is an answer option, so the run writes the texts of a run with options.
    for (const auto& [path, text] :
         std::vector<std::pair<std::string, std::string>>{{"frontend/vite.config.ts", "ViteConfigTemplate"},
                                                          {"Dockerfile", "MediumProjectViteDockerfileOptionRun"},
                                                          {"docker-compose.yml", "MediumProjectDockerComposeOptionRun"},
                                                          {"backend/tsconfig.json", "BackendTsConfigTemplate"},
                                                          {"backend/jest.config.js", "BackendJestConfigTemplate"},
                                                          {".vscode/tasks.json", "TasksJsonMediumVite"},
                                                          {".vscode/launch.json", "LaunchJsonMediumVite"},
                                                          {".dockerignore", "DockerignoreVite"},
                                                          {".gitignore", "GitignoreOptionRun"}}) {
      EXPECT_EQ(readFile(dir.path + "/" + path), golden(text)) << path;
    }
    const std::string index = c.server == std::string("express") ? "MediumProjectExpressIndexOptionRun"
                                                                 : "MediumProjectFastifyIndexOptionRun";
    EXPECT_EQ(readFile(dir.path + "/backend/src/index.ts"), golden(index));
    // No edit that only create-react-app understands, none of its set-up files.
    EXPECT_EQ(readFile(dir.path + "/frontend/package.json"), kCreateViteManifest);
    for (const char* file :
         {"frontend/.env.development", "frontend/.env", "frontend/tsconfig.json", "frontend/src/react-app-env.d.ts"}) {
      EXPECT_FALSE(exists(dir.path + "/" + file)) << file;
    }
  }
}

// The option answers no question of the dialogue: the same questions are
// asked with it as without it, and the run is the one the options make.
TEST(ViteFrontend, IsNeverAskedAndCombinesWithAskedQuestions) {
  TempDir withOption, withoutOption, allOptions;
  RunResult asked = run(withOption.path, answers('b'), {.args = {"--frontend", "vite", "--jobs", "1"}});
  RunResult plain = run(withoutOption.path, answers('b'));
  RunResult given = run(allOptions.path, "", {.args = viteOptions("express")});
  ASSERT_EQ(asked.exitStatus, 0) << asked.err;
  ASSERT_EQ(plain.exitStatus, 0) << plain.err;
  const std::string dialogue = plainText(plain.out).substr(0, plainText(plain.out).find(kMediumStart));
  EXPECT_EQ(plainText(asked.out).substr(0, plainText(asked.out).find(kMediumStart)), dialogue);
  EXPECT_EQ(plainText(asked.out).substr(plainText(asked.out).find(kMediumStart)),
            plainText(given.out).substr(plainText(given.out).find(kMediumStart)));
  EXPECT_EQ(loggedCommands(withOption.path), loggedCommands(allOptions.path));
}

TEST(ViteFrontend, FitsTheMediumProjectAloneAndNamesItsTwoTools) {
  struct Case {
    Args args;
    std::string input;
    std::string err;
  };
  const std::string misfit = "passt nicht zur Projektart ";
  const std::vector<Case> cases = {
      {{"--kind", "a", "--frontend", "vite"},
       "",
       "projektstart: --frontend passt nicht zur Projektart a: nur ein mittleres Projekt hat ein Frontend.\n"},
      {{"--kind", "c", "--frontend=cra"},
       "",
       "projektstart: --frontend passt nicht zur Projektart c: nur ein mittleres Projekt hat ein Frontend.\n"},
      // Checked right after the menu's answer, before the next question.
      {{"--frontend", "vite"},
       "a\n",
       "projektstart: --frontend passt nicht zur Projektart a: nur ein mittleres Projekt hat ein Frontend.\n"},
      {{"--kind", "b", "--frontend", "webpack"},
       "",
       "projektstart: --frontend \"webpack\": erlaubt sind cra oder vite.\n"},
      {{"--kind", "b", "--frontend"}, "", ""},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const auto& arg : c.args) trace += arg + " ";
    SCOPED_TRACE(trace);
    TempDir dir;
    RunResult result = run(dir.path, c.input, {.args = c.args});
    EXPECT_EQ(result.exitStatus, 64);
    if (!c.err.empty()) {
      EXPECT_EQ(result.err, c.err + "Siehe projektstart --help.\n");
    }
    EXPECT_NE(result.err.find("--frontend"), std::string::npos) << result.err;
    EXPECT_TRUE(loggedCommands(dir.path).empty());
    EXPECT_TRUE(entriesIn(dir.path).empty());
  }
  // The value is read as the questions read a word: trimmed, lower-cased.
  TempDir dir;
  RunResult result = run(
      dir.path, "",
      {.args = {"--kind", "b", "--name", "shop", "--server", "express", "--yes", "--frontend", " VITE ", "--dry-run"}});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(plainText(result.out).find("npm create vite@9.4.1 frontend"), std::string::npos) << plainText(result.out);
}

TEST(ViteFrontend, ThePlanShowsEveryStepAndWhatWaitsForCreateVite) {
  TempDir dir;
  RunResult dry = run(dir.path, "",
                      {.args = {"-n", "--kind", "b", "--name", "shop", "--server", "fastify", "--frontend", "vite",
                                "--frontend-port", "5174", "--yes"}});
  EXPECT_EQ(dry.exitStatus, 0) << dry.err;
  // Every step, as the golden plan of these answers shows it: the name and
  // the frontend's port change none.
  EXPECT_EQ(planAsKept(dry.out), readFile(goldenPlanPath("b-vite-fastify")));
  // What waits for create-vite: the installs of its packages and the PWA
  // plugin, its configuration and its page; a run with answer options
  // leaves the state file last.
  std::vector<std::string> waiting;
  for (const std::string& line : {std::string("  Befehl in . (nur wenn "), std::string("  Datei ersetzt (nur wenn ")}) {
    for (auto at = plainText(dry.out).find(line); at != std::string::npos; at = plainText(dry.out).find(line, at + 1)) {
      waiting.push_back(plainText(dry.out).substr(at, plainText(dry.out).find('\n', at) - at));
    }
  }
  ASSERT_EQ(waiting.size(), 4u) << plainText(dry.out);
  EXPECT_TRUE(
      waiting[1].starts_with("  Befehl in . (nur wenn create-vite die App gemacht hat): "
                             "npm install --prefix frontend --save-dev "))
      << waiting[1];
  EXPECT_EQ(waiting[2], "  Datei ersetzt (nur wenn create-vite die App gemacht hat): frontend/vite.config.ts");
  EXPECT_EQ(waiting[3], "  Datei ersetzt (nur wenn create-vite die App gemacht hat): frontend/index.html");
  EXPECT_TRUE(plainText(dry.out).ends_with("\n  Datei neu: .projektstart.json\n")) << plainText(dry.out);
  EXPECT_TRUE(entriesIn(dir.path).empty());
  EXPECT_TRUE(loggedCommands(dir.path).empty());
}

// In a frontend folder that holds files, create-vite makes nothing, says
// so and ends with status 0: the run installs nothing there and keeps its
// files; the guard names the folder, and the run counts the step as failed
// (status 3, its account at the end), with --strict stopping there.
TEST(ViteFrontend, AFrontendThatWasThereIsNotTheRunsToChange) {
  TempDir dir;
  std::filesystem::create_directories(dir.path + "/frontend");
  writeFile(dir.path + "/frontend/vite.config.ts", "// the user's own\n");
  writeFile(dir.path + "/frontend/package.json", "{}\n");

  RunResult refused = run(dir.path, "", {.args = viteOptions("express")});
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_NE(refused.err.find("  frontend/"), std::string::npos) << refused.err;
  EXPECT_TRUE(loggedCommands(dir.path).empty());

  for (bool strict : {false, true}) {
    SCOPED_TRACE(strict ? "--strict" : "without --strict");
    Args args = viteOptions("express");
    args.emplace_back("--overwrite");
    if (strict) args.emplace_back("--strict");
    RunResult result = run(dir.path, "", {.args = args});
    EXPECT_EQ(result.exitStatus, 3) << result.err;
    // The tool's own line, shown in a log after its step's number.
    EXPECT_NE(result.out.find("] Operation cancelled\n"), std::string::npos) << result.out;
    EXPECT_NE(plainText(result.out)
                  .find("Fehler beim Anlegen des Frontends: frontend war nicht leer, create-vite hat nichts "
                        "angelegt\n"),
              std::string::npos)
        << plainText(result.out);
    EXPECT_EQ(plainText(result.out).find(kMediumDone), std::string::npos) << plainText(result.out);
    EXPECT_EQ(failedSteps(plainText(result.out)),
              std::vector<std::string>{
                  "„Fehler beim Anlegen des Frontends“: frontend war nicht leer, create-vite hat nichts angelegt"});
    // --strict stops at that failure; without it the run goes on to its end.
    EXPECT_EQ(plainText(result.out).find(kNextStepsHeading) == std::string::npos, strict) << plainText(result.out);
    if (!strict) {
      EXPECT_EQ(readFile(dir.path + "/Dockerfile"), golden("MediumProjectViteDockerfileOptionRun"));
    }
    const Commands waiting = viteCommands("express", /*waitingForTheApp=*/true);
    ASSERT_EQ(waiting.size(), 2u) << "the installs of create-vite's packages and the PWA plugin";
    for (const auto& command : loggedCommands(dir.path)) {
      EXPECT_NE(command, waiting.front()) << "nothing is installed into the user's frontend";
    }
    EXPECT_EQ(readFile(dir.path + "/frontend/vite.config.ts"), "// the user's own\n");
    EXPECT_EQ(readFile(dir.path + "/frontend/package.json"), "{}\n");
  }

  // A folder that holds nothing but a repository takes the app.
  TempDir repository;
  std::filesystem::create_directories(repository.path + "/frontend/.git");
  RunResult made = run(repository.path, "", {.args = viteOptions("express")});
  EXPECT_EQ(made.exitStatus, 1) << "the guard names the folder all the same";
  Args args = viteOptions("express");
  args.insert(args.end(), {"--overwrite", "--strict"});
  made = run(repository.path, "", {.args = args});
  EXPECT_EQ(made.exitStatus, 0) << plainText(made.out) << made.err;
  EXPECT_EQ(readFile(repository.path + "/frontend/vite.config.ts"), golden("ViteConfigTemplate"));
  EXPECT_TRUE(std::filesystem::is_directory(repository.path + "/frontend/.git"));
}

// create-vite's app missing after its command, which failed or ended well
// without making it: nothing waits for it, the run goes on to its end and
// counts the step as failed, and no next step goes into the missing
// frontend.
TEST(ViteFrontend, WithoutTheAppTheRunWritesTheRestAndEnds) {
  const std::string createVite =
      "„Befehl in .: npm create vite@9.4.1 frontend -- --template react-ts --no-interactive“: ";
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    std::string said;    // the line that tells of it
    std::string failed;  // the account's line
  };
  const std::vector<Case> cases = {
      {"create-vite fails",
       {{"STANDIN_NO_APP", "1"}, {"STANDIN_SCRIPT_npm", "[ \"$1\" = create ] && exit 1"}},
       "Fehler beim Ausführen des Befehls npm: exit status 1\n",
       createVite + "exit status 1"},
      {"create-vite ends well and makes nothing",
       {{"STANDIN_NO_APP", "1"}},
       "Fehler beim Ausführen des Befehls npm: frontend/package.json wurde nicht angelegt\n",
       createVite + "frontend/package.json wurde nicht angelegt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool strict : {false, true}) {
      TempDir dir;
      Args args = viteOptions("fastify");
      if (strict) args.emplace_back("--strict");
      RunResult result = run(dir.path, "", {.env = c.env, .args = args});
      EXPECT_EQ(result.exitStatus, 3);
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(plainText(result.out).rfind(kMediumStart + c.said, 0), 0u) << plainText(result.out);
      EXPECT_EQ(plainText(result.out).find(kMediumDone), std::string::npos) << plainText(result.out);
      EXPECT_EQ(failedSteps(plainText(result.out)), std::vector<std::string>{c.failed});
      EXPECT_EQ(plainText(result.out).find("(cd frontend"), std::string::npos) << plainText(result.out);
      EXPECT_FALSE(exists(dir.path + "/frontend"));
      if (strict) {
        EXPECT_EQ(loggedCommands(dir.path), (Commands{viteCommands("fastify").front()}));
        EXPECT_EQ(plainText(result.out).find(kNextStepsHeading), std::string::npos) << plainText(result.out);
        continue;
      }
      EXPECT_EQ(loggedCommands(dir.path), viteCommands("fastify", /*waitingForTheApp=*/false));
      EXPECT_EQ(viteCommands("fastify", false).size(), 4u) << "create-vite and the backend's three";
      EXPECT_EQ(readFile(dir.path + "/Dockerfile"), golden("MediumProjectViteDockerfileOptionRun"));
      EXPECT_NE(plainText(result.out).find("  (cd backend && npm run dev)"), std::string::npos)
          << plainText(result.out);
    }
  }
}

// --frontend cra is create-react-app's frontend, the run without the option:
// the same transcript (but the next steps that every run with an answer
// option ends with), commands and files.
// A run with answer options makes Vite's frontend unless told otherwise;
// --frontend cra (with --latest, the packages of a run without arguments)
// is the run without arguments, but for the texts of a run with options.
TEST(ViteFrontend, ViteIsTheDefaultOfARunWithOptionsAndCraTheDialogues) {
  TempDir vite, byDefault, piped;
  ASSERT_EQ(run(vite.path, "", {.args = viteOptions("fastify")}).exitStatus, 0);
  Args defaults = viteOptions("fastify");
  const auto frontend = std::find(defaults.begin(), defaults.end(), "--frontend");
  defaults.erase(frontend, frontend + 2);
  ASSERT_EQ(std::find(defaults.begin(), defaults.end(), "vite"), defaults.end());
  ASSERT_EQ(run(byDefault.path, "", {.args = defaults}).exitStatus, 0);
  EXPECT_EQ(loggedCommands(byDefault.path), loggedCommands(vite.path));
  EXPECT_NE(readFile(byDefault.path + "/.projektstart.json").find(R"("frontend": "vite")"), std::string::npos);
  // One answer given, the others typed: Vite's too.
  ASSERT_EQ(run(piped.path, "shop-app\nfastify\n\n\n\n", {.args = {"--kind", "b", "--jobs", "1"}}).exitStatus, 0);
  EXPECT_EQ(loggedCommands(piped.path), loggedCommands(vite.path));

  TempDir plain, cra;
  RunResult without = run(plain.path, answers('b', "fastify"));
  RunResult with = run(cra.path, answers('b', "fastify"), {.args = {"--frontend", "cra", "--latest", "--jobs", "1"}});
  ASSERT_EQ(without.exitStatus, 0);
  EXPECT_EQ(with.exitStatus, 0);
  EXPECT_EQ(plainText(with.out).substr(0, plainText(without.out).size()), plainText(without.out));
  expectDoneWithNextSteps(plainText(with.out), "npm run dev");
  EXPECT_EQ(with.err, without.err);
  EXPECT_EQ(loggedCommands(cra.path), loggedCommands(plain.path));
  for (const char* file : {".vscode/tasks.json", ".vscode/launch.json", ".dockerignore", "frontend/.env.development"}) {
    EXPECT_EQ(readFile(cra.path + "/" + std::string(file)), readFile(plain.path + "/" + std::string(file))) << file;
  }
  // But for the image and the backend of a run with options, and the
  // frontend's "dev" beside its "start".
  EXPECT_EQ(readFile(plain.path + "/Dockerfile"), golden("MediumProjectDockerfileTemplate"));
  EXPECT_EQ(readFile(cra.path + "/Dockerfile"), golden("MediumProjectDockerfileOptionRun"));
  EXPECT_EQ(readFile(cra.path + "/backend/src/index.ts"), golden("MediumProjectFastifyIndexOptionRun"));
  const std::string manifest = readFile(cra.path + "/frontend/package.json");
  EXPECT_NE(manifest.find(R"("dev": "BROWSER=None react-scripts start")"), std::string::npos) << manifest;
  EXPECT_EQ(readFile(plain.path + "/frontend/package.json").find(R"("dev")"), std::string::npos);
}

}  // namespace
}  // namespace e2e
