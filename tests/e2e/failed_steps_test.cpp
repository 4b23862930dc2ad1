// A run with answer options tells its failures: after a failed step there is
// no success message, the next steps name only what is there, the run ends
// with the account of each failed step (the step as the plan shows it, and
// what went wrong) and with status 3. With --strict it stops at the first
// failure, shows no next steps, and the account names that one. A run
// without arguments, given the same failures, says what it always said.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "golden_plans.h"
#include "harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

const Args kSmallExpress = {"--kind", "a", "--name", "shop", "--server", "express", "--yes"};
const Args kSmallFastify = {"--kind", "a", "--name", "shop", "--server", "fastify", "--yes"};
const Args kMedium = {"--kind", "b", "--name", "shop", "--server", "express", "--frontend", "cra", "--yes"};
const Args kMediumVite = {"--kind", "b", "--name", "shop", "--server", "express", "--frontend", "vite", "--yes"};

// A step as the account shows it, with what went wrong.
std::string failed(const std::string& step, const std::string& why) { return "„" + step + "“: " + why; }
const std::string kExit1 = "exit status 1";

// The stand-in npm fails (status 1) where its arguments, with a blank at
// either end, hold `words`.
std::map<std::string, std::string> npmFailsAt(const std::string& words) {
  return {{"STANDIN_SCRIPT_npm", R"(case " $* " in *" )" + words + R"( "*) exit 1;; esac)"}};
}

// The n-th command of the golden plan `kind` as the account names it.
std::string planned(std::string_view kind, std::size_t n) { return goldenPlanCommands(kind).at(n).line; }

// The stand-in npm fails (status 1) at the n-th command of the golden plan
// `kind`, an npm command.
std::map<std::string, std::string> npmFailsAtPlanned(std::string_view kind, std::size_t n) {
  const std::vector<std::string> words = goldenPlanCommands(kind).at(n).words;
  std::string arguments;
  for (std::size_t i = 1; i < words.size(); ++i) arguments += (i > 1 ? " " : "") + words[i];
  return npmFailsAt(arguments);
}

const std::vector<std::string> kManifestEdits = {
    failed("Datei bearbeitet: frontend/package.json (proxy)", "frontend/package.json fehlt"),
    failed("Datei bearbeitet: frontend/package.json (scripts.start)", "frontend/package.json fehlt"),
    failed("Datei bearbeitet: frontend/package.json (port)", "frontend/package.json fehlt"),
    failed("Datei bearbeitet: frontend/package.json (scripts.dev)", "frontend/package.json fehlt"),
};

struct Case {
  std::string what;
  Args args;
  std::map<std::string, std::string> env;
  std::function<void(const std::string& dir)> before;
  std::vector<std::string> failures;  // the account, in order
};

std::vector<std::string> withEdits(std::vector<std::string> failures) {
  failures.insert(failures.end(), kManifestEdits.begin(), kManifestEdits.end());
  return failures;
}

TEST(FailedSteps, ARunWithAnswerOptionsTellsEachFailedStepAndEndsWithStatus3) {
  // Each command as its kind's golden plan names it.
  const std::string init = planned("a-express", 0);
  const std::string express = planned("a-express", 1);
  const std::string fastify = planned("a-fastify", 1);
  const std::string fastifyStatic = planned("a-fastify", 2);
  const std::string devTools = planned("a-express", 2);
  const std::string createReactApp = planned("b-express", 0);
  const std::string removeGit = planned("b-express", 1);
  const std::string frontendInstall = planned("b-express", 2);
  const std::string createVite = planned("b-vite-express", 0);
  const std::string viteAppInstall = planned("b-vite-express", 1);
  const std::string pwaInstall = planned("b-vite-express", 2);
  ASSERT_EQ(planned("b-express", 5), devTools) << "the same development tools in both kinds";
  auto nothing = [](const std::string& /*dir*/) {};
  // A frontend of the user's, with files that create-react-app refuses to
  // overwrite and create-vite refuses to make its app beside.
  auto usersFrontend = [](const std::string& dir) {
    fs::create_directories(dir + "/frontend/src");
    writeFile(dir + "/frontend/src/App.tsx", "// the user's own\n");
    writeFile(dir + "/frontend/package.json", R"({"name":"mine","scripts":{"start":"react-scripts start"}})");
  };
  auto notesInFrontend = [](const std::string& dir) {
    fs::create_directories(dir + "/frontend");
    writeFile(dir + "/frontend/notes.txt", "mine\n");
  };
  const std::map<std::string, std::string> refused = {{"STANDIN_NO_APP", "1"}, {"STANDIN_EXIT_npx", "1"}};
  const std::vector<Case> cases = {
      // npm failing at each command of a small project
      {"a, npm init", kSmallExpress, npmFailsAt("init -y"), nothing, {failed(init, kExit1)}},
      {"a, the Express install", kSmallExpress, npmFailsAtPlanned("a-express", 1), nothing, {failed(express, kExit1)}},
      {"a, the Fastify install", kSmallFastify, npmFailsAtPlanned("a-fastify", 1), nothing, {failed(fastify, kExit1)}},
      {"a, the static plugin",
       kSmallFastify,
       npmFailsAtPlanned("a-fastify", 2),
       nothing,
       {failed(fastifyStatic, kExit1)}},
      {"a, the development tools", kSmallExpress, npmFailsAt("--save-dev"), nothing, {failed(devTools, kExit1)}},
      {"a, every npm command",
       kSmallFastify,
       {{"STANDIN_EXIT_npm", "1"}},
       nothing,
       {failed(init, kExit1), failed(fastify, kExit1), failed(fastifyStatic, kExit1), failed(devTools, kExit1)}},
      // ... and of a medium one, whose frontend tool may also fail, make
      // nothing or refuse a folder that holds files
      {"b, the frontend install", kMedium, npmFailsAt("--prefix frontend"), nothing, {failed(frontendInstall, kExit1)}},
      {"b, the backend's development tools", kMedium, npmFailsAt("--save-dev"), nothing, {failed(devTools, kExit1)}},
      {"b, rm", kMedium, {{"STANDIN_EXIT_rm", "1"}}, nothing, {failed(removeGit, kExit1)}},
      {"b, create-react-app fails", kMedium, refused, nothing, withEdits({failed(createReactApp, kExit1)})},
      {"b, create-react-app ends well and makes nothing",
       kMedium,
       {{"STANDIN_NO_APP", "1"}},
       nothing,
       withEdits({failed(createReactApp, "frontend/package.json wurde nicht angelegt")})},
      {"b, create-react-app refuses the user's frontend",
       {},
       refused,
       usersFrontend,
       {failed("Befehl in . (frontend/ ist schon da, das Werkzeug legt es nicht neu an): " +
                   goldenPlanCommands("b-express").at(0).line.substr(std::string("Befehl in .: ").size()),
               kExit1)}},
      {"b, create-vite fails",
       kMediumVite,
       {{"STANDIN_NO_APP", "1"}, {"STANDIN_SCRIPT_npm", "[ $1 = create ] && exit 1"}},
       nothing,
       {failed(createVite, kExit1)}},
      {"b, create-vite ends well and makes nothing",
       kMediumVite,
       {{"STANDIN_NO_APP", "1"}},
       nothing,
       {failed(createVite, "frontend/package.json wurde nicht angelegt")}},
      {"b, create-vite refuses a folder with files",
       {},
       {},
       notesInFrontend,
       {failed("Fehler beim Anlegen des Frontends", "frontend war nicht leer, create-vite hat nichts angelegt")}},
      {"b, the PWA plugin's install",
       kMediumVite,
       npmFailsAtPlanned("b-vite-express", 2),
       nothing,
       {failed(pwaInstall, kExit1)}},
      {"b, the install of create-vite's own packages",
       kMediumVite,
       npmFailsAtPlanned("b-vite-express", 1),
       nothing,
       {failed(viteAppInstall, kExit1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases with a folder of the user's are let replace what is there.
    Args args = c.args;
    if (args.empty()) {
      args = c.what.find("create-vite") != std::string::npos ? kMediumVite : kMedium;
      args.emplace_back("--overwrite");
    }
    for (bool strict : {false, true}) {
      SCOPED_TRACE(strict ? "--strict" : "without --strict");
      TempDir dir;
      c.before(dir.path);
      Args given = args;
      if (strict) given.emplace_back("--strict");
      const RunResult result = run(dir.path, "", {.env = c.env, .args = given});
      EXPECT_EQ(result.exitStatus, 3) << result.out << result.err;
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(result.out.find("erfolgreich initialisiert"), std::string::npos) << result.out;
      const std::vector<std::string> account = failedSteps(result.out);
      EXPECT_EQ(account, strict ? std::vector<std::string>{c.failures.front()} : c.failures);
      if (strict) {
        EXPECT_EQ(result.out.find(kNextStepsHeading), std::string::npos) << result.out;
        continue;
      }
      // The next steps name what is there: the frontend's server only with
      // its manifest.
      const std::string steps = result.out.substr(0, result.out.rfind(kFailedHeading));
      EXPECT_NE(steps.find(kNextStepsHeading + "  (cd backend && npm run dev)"), std::string::npos) << result.out;
      EXPECT_EQ(steps.find("  (cd frontend && ") != std::string::npos, exists(dir.path + "/frontend/package.json"))
          << result.out;
    }
  }
}

// The same failures in a run without arguments: the specified transcript,
// its success message after the runner's failure lines, and status 0.
TEST(FailedSteps, ARunWithoutArgumentsSaysWhatItAlwaysSaid) {
  struct Plain {
    std::string what;
    char option;
    std::map<std::string, std::string> env;
    std::string failureLines;
    std::string done;
  };
  const std::string npmFailed = "Fehler beim Ausführen des Befehls npm: exit status 1\n";
  const std::vector<Plain> cases = {
      {"a, npm init", 'a', npmFailsAt("init -y"), npmFailed, kSmallDone},
      {"a, every npm command", 'a', {{"STANDIN_EXIT_npm", "1"}}, npmFailed + npmFailed + npmFailed, kSmallDone},
      {"b, rm", 'b', {{"STANDIN_EXIT_rm", "1"}}, "Fehler beim Ausführen des Befehls rm: exit status 1\n", kMediumDone},
  };
  for (const Plain& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const RunResult result = run(dir.path, answers(c.option), {.env = c.env});
    EXPECT_EQ(result.exitStatus, 0);
    const std::string start = c.option == 'a' ? kSmallStart : kMediumStart;
    EXPECT_TRUE(result.out.ends_with(start + c.failureLines + c.done)) << result.out;
    EXPECT_TRUE(failedSteps(result.out).empty());
  }
}

}  // namespace
}  // namespace e2e
