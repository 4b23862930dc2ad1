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

#include "harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

const Args kSmallExpress = {"--kind", "a", "--name", "shop", "--server", "express", "--yes"};
const Args kSmallFastify = {"--kind", "a", "--name", "shop", "--server", "fastify", "--yes"};
const Args kMedium = {"--kind", "b", "--name", "shop", "--server", "express", "--yes"};
const Args kMediumVite = {"--kind", "b", "--name", "shop", "--server", "express", "--frontend", "vite", "--yes"};

// A step as the account shows it, with what went wrong.
std::string failed(const std::string& step, const std::string& why) { return "„" + step + "“: " + why; }
const std::string kExit1 = "exit status 1";

// The stand-in npm fails (status 1) where its arguments, with a blank at
// either end, hold `words`.
std::map<std::string, std::string> npmFailsAt(const std::string& words) {
  return {{"STANDIN_SCRIPT_npm", R"(case " $* " in *" )" + words + R"( "*) exit 1;; esac)"}};
}

const std::string kInit = "Befehl in backend: npm init -y";
const std::string kExpress = "Befehl in .: npm install --prefix backend express dotenv @types/express @types/dotenv";
const std::string kFastify = "Befehl in .: npm install --prefix backend fastify dotenv @types/dotenv";
const std::string kStatic = "Befehl in .: npm install --prefix backend @fastify/static @types/fastify-static";
const std::string kDevTools =
    "Befehl in .: npm install --prefix backend --save-dev nodemon typescript@5 ts-node jest@30 ts-jest@29 "
    "@types/jest@30";
const std::string kCreateReactApp = "Befehl in .: npx create-react-app frontend --template cra-template-pwa-typescript";
const std::string kRemoveGit = "Befehl in . (nur wenn frontend/.git vor dem Lauf fehlte): rm -rf ./frontend/.git";
const std::string kFrontendInstall = "Befehl in .: npm install --prefix frontend react@18 react-dom@18";
const std::string kCreateVite = "Befehl in .: npm create vite@9 frontend -- --template react-ts --no-interactive";
const std::string kPwaInstall =
    "Befehl in . (nur wenn create-vite die App gemacht hat): npm install --prefix frontend --save-dev "
    "vite-plugin-pwa@2";
const std::vector<std::string> kManifestEdits = {
    failed("Datei bearbeitet: frontend/package.json (proxy)", "frontend/package.json fehlt"),
    failed("Datei bearbeitet: frontend/package.json (scripts.start)", "frontend/package.json fehlt"),
    failed("Datei bearbeitet: frontend/package.json (port)", "frontend/package.json fehlt"),
};

struct Case {
  std::string what;
  Args args;
  std::map<std::string, std::string> env;
  std::function<void(const std::string& dir)> before;
  // The account, in order; a step ending in "…" stands for one it begins
  // that failed with status 1.
  std::vector<std::string> failures;
};

std::vector<std::string> withEdits(std::vector<std::string> failures) {
  failures.insert(failures.end(), kManifestEdits.begin(), kManifestEdits.end());
  return failures;
}

// The account against what a case expects.
void expectAccount(const std::vector<std::string>& account, const std::vector<std::string>& expected) {
  ASSERT_EQ(account.size(), expected.size()) << ::testing::PrintToString(account);
  for (std::size_t i = 0; i < account.size(); ++i) {
    if (expected[i].ends_with("…")) {
      const std::string begins = "„" + expected[i].substr(0, expected[i].size() - std::string_view("…").size());
      EXPECT_EQ(account[i].substr(0, begins.size()), begins) << account[i];
      EXPECT_TRUE(account[i].ends_with("“: " + kExit1)) << account[i];
    } else {
      EXPECT_EQ(account[i], expected[i]);
    }
  }
}

TEST(FailedSteps, ARunWithAnswerOptionsTellsEachFailedStepAndEndsWithStatus3) {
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
      {"a, npm init", kSmallExpress, npmFailsAt("init -y"), nothing, {failed(kInit, kExit1)}},
      {"a, the Express install", kSmallExpress, npmFailsAt("express"), nothing, {failed(kExpress, kExit1)}},
      {"a, the Fastify install", kSmallFastify, npmFailsAt("fastify"), nothing, {failed(kFastify, kExit1)}},
      {"a, the static plugin", kSmallFastify, npmFailsAt("@fastify/static"), nothing, {failed(kStatic, kExit1)}},
      {"a, the development tools", kSmallExpress, npmFailsAt("--save-dev"), nothing, {failed(kDevTools, kExit1)}},
      {"a, every npm command",
       kSmallFastify,
       {{"STANDIN_EXIT_npm", "1"}},
       nothing,
       {failed(kInit, kExit1), failed(kFastify, kExit1), failed(kStatic, kExit1), failed(kDevTools, kExit1)}},
      // ... and of a medium one, whose frontend tool may also fail, make
      // nothing or refuse a folder that holds files
      {"b, the frontend install", kMedium, npmFailsAt("--prefix frontend"), nothing, {kFrontendInstall + "…"}},
      {"b, the backend's development tools", kMedium, npmFailsAt("--save-dev"), nothing, {failed(kDevTools, kExit1)}},
      {"b, rm", kMedium, {{"STANDIN_EXIT_rm", "1"}}, nothing, {failed(kRemoveGit, kExit1)}},
      {"b, create-react-app fails", kMedium, refused, nothing, withEdits({failed(kCreateReactApp, kExit1)})},
      {"b, create-react-app ends well and makes nothing",
       kMedium,
       {{"STANDIN_NO_APP", "1"}},
       nothing,
       withEdits({failed(kCreateReactApp, "frontend/package.json wurde nicht angelegt")})},
      {"b, create-react-app refuses the user's frontend",
       {},
       refused,
       usersFrontend,
       {failed("Befehl in . (frontend/ ist schon da, das Werkzeug legt es nicht neu an): npx create-react-app "
               "frontend --template cra-template-pwa-typescript",
               kExit1)}},
      {"b, create-vite fails",
       kMediumVite,
       {{"STANDIN_NO_APP", "1"}, {"STANDIN_SCRIPT_npm", "[ $1 = create ] && exit 1"}},
       nothing,
       {failed(kCreateVite, kExit1)}},
      {"b, create-vite ends well and makes nothing",
       kMediumVite,
       {{"STANDIN_NO_APP", "1"}},
       nothing,
       {failed(kCreateVite, "frontend/package.json wurde nicht angelegt")}},
      {"b, create-vite refuses a folder with files",
       {},
       {},
       notesInFrontend,
       {failed("Fehler beim Anlegen des Frontends", "frontend war nicht leer, create-vite hat nichts angelegt")}},
      {"b, the PWA plugin's install",
       kMediumVite,
       npmFailsAt("vite-plugin-pwa@2"),
       nothing,
       {failed(kPwaInstall, kExit1)}},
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
      expectAccount(account, strict ? std::vector<std::string>{c.failures.front()} : c.failures);
      if (strict) {
        EXPECT_EQ(result.out.find(kNextStepsHeading), std::string::npos) << result.out;
        continue;
      }
      // The next steps name what is there: the frontend's server only with
      // its manifest.
      const std::string steps = result.out.substr(0, result.out.rfind(kFailedHeading));
      EXPECT_NE(steps.find(kNextStepsHeading + "  (cd backend && npx nodemon src/index.ts)"), std::string::npos)
          << result.out;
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
