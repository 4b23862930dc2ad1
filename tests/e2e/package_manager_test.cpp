// A project made with --package-manager pnpm, yarn or bun, with the
// stand-ins: the manager's commands alone (its golden plan's, word for
// word; no npm, no npx), the manager's files and field, the image and the
// editor tasks that name it, the next steps, the state that keeps it for
// an update; a manager missing from PATH, and the answers that do not fit.

#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "golden_plans.h"
#include "harness.h"

namespace e2e {
namespace {

using Args = std::vector<std::string>;

// One manager's project, and the words its files name it by.
struct ManagerCase {
  std::string manager;
  std::string plan;                   // its golden plan, whose arguments (without -n) make it
  std::string frozen;                 // the image's install from the lockfile
  std::string script;                 // how the next steps run a script
  std::string field;                  // the manifests' packageManager, or empty for none
  std::vector<std::string> ownFiles;  // the manager's files in the backend
};

const std::vector<ManagerCase>& managerCases() {
  static const std::vector<ManagerCase> cases = [] {
    std::vector<ManagerCase> all;
    const std::vector<ManagerCase> managers = {
        {"pnpm", "", "RUN pnpm install --frozen-lockfile", "pnpm run", "pnpm@12.31.0", {"pnpm-workspace.yaml"}},
        {"yarn", "", "RUN yarn install --immutable", "yarn run", "yarn@4.19.0", {".yarnrc.yml", "yarn.lock"}},
        {"bun", "", "RUN bun install --frozen-lockfile", "bun run", "", {}},
    };
    for (const ManagerCase& manager : managers) {
      for (const std::string kind : {"a-express-", "b-vite-fastify-"}) {
        ManagerCase one = manager;
        one.plan = kind + manager.manager;
        all.push_back(one);
      }
    }
    return all;
  }();
  return cases;
}

Args argumentsOf(const std::string& plan) {
  for (const PlannedKind& kind : plannedKinds()) {
    if (kind.name != plan) continue;
    Args args = kind.args;
    std::erase(args, "-n");
    return args;
  }
  ADD_FAILURE() << "no planned kind " << plan;
  return {};
}

TEST(PackageManager, RunsTheManagersCommandsAloneAndNamesItInEveryFile) {
  for (const ManagerCase& c : managerCases()) {
    SCOPED_TRACE(c.plan);
    TempDir dir;
    // One command at a time, so that they come in the plan's order.
    Args args = argumentsOf(c.plan);
    args.insert(args.end(), {"--jobs", "1"});
    const RunResult result = run(dir.path, "", {.args = args});
    ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
    const auto logged = loggedCommands(dir.path);
    EXPECT_EQ(logged, goldenPlanWords(c.plan));
    for (const auto& words : logged) {
      EXPECT_TRUE(words.front() != "npm" && words.front() != "npx") << words.front() << " was started";
    }
    const bool medium = c.plan.starts_with("b-");
    for (const std::string& folder : medium ? Args{"backend", "frontend"} : Args{"backend"}) {
      const auto manifest = nlohmann::json::parse(readFile(dir.path + "/" + folder + "/package.json"));
      if (c.field.empty()) {
        EXPECT_FALSE(manifest.contains("packageManager")) << folder;
      } else {
        EXPECT_EQ(manifest.value("packageManager", ""), c.field) << folder;
      }
      for (const std::string& file : c.ownFiles) {
        const std::string path = concat(folder, "/", file);
        EXPECT_TRUE(isRegularFile(concat(dir.path, "/", path))) << path;
      }
    }
    if (c.manager == "yarn") {
      EXPECT_EQ(readFile(dir.path + "/backend/yarn.lock"), "") << "the empty marker";
    }
    if (c.manager == "pnpm") {
      EXPECT_EQ(readFile(dir.path + "/backend/pnpm-workspace.yaml"), "allowBuilds:\n  '@parcel/watcher': false\n");
    }
    // The image installs the manager and from its lockfile; npm only
    // installs the manager there.
    const std::string dockerfile = readFile(dir.path + "/Dockerfile");
    EXPECT_NE(dockerfile.find(c.frozen), std::string::npos);
    EXPECT_EQ(dockerfile.find("npm ci"), std::string::npos);
    EXPECT_EQ(dockerfile.find("npx"), std::string::npos);
    const std::string tasks = readFile(dir.path + "/.vscode/tasks.json");
    EXPECT_NE(tasks.find("\"command\": \"" + c.manager + " install\","), std::string::npos);
    EXPECT_EQ(tasks.find("\"npm "), std::string::npos);
    EXPECT_EQ(tasks.find("npx"), std::string::npos);
    EXPECT_NE(result.out.find("(cd backend && " + c.script + " dev)"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find(" npm run"), std::string::npos) << result.out;
    // The state keeps the manager; its lockfile is not the program's to keep.
    const auto state = nlohmann::json::parse(readFile(dir.path + "/.projektstart.json"));
    EXPECT_EQ(state["answers"]["package-manager"], c.manager);
    EXPECT_FALSE(state["files"].contains("backend/yarn.lock"));
    // An update renders the same files for the same manager: nothing owed.
    const RunResult check = run(dir.path, "", {.args = {"update", "--check"}});
    EXPECT_EQ(check.exitStatus, 0) << check.out << check.err;
  }
}

// What each manager writes beside a package at its installs, which the
// project's .gitignore must leave out so that `git status` stays clean
// after an install, and the manager's files that belong in the repository.
// git itself judges, in a repository of the made project.
TEST(PackageManager, TheIgnoreListLeavesOutWhatTheManagersInstallsWrite) {
  if (std::system("git --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no git on PATH";
  struct Paths {
    std::string manager;
    Args ignored;
    Args kept;
  };
  const std::vector<Paths> table = {
      {"pnpm",
       {"backend/node_modules/.modules.yaml", "backend/dist/index.js"},
       {"backend/pnpm-lock.yaml", "backend/pnpm-workspace.yaml", "backend/package.json"}},
      {"yarn",
       {"backend/.yarn/install-state.gz", "frontend/.yarn/install-state.gz", "backend/.yarn/cache/a.zip",
        "backend/.yarn/build-state.yml", "backend/node_modules/.yarn-state.yml"},
       {"backend/yarn.lock", "backend/.yarnrc.yml", "frontend/yarn.lock", "backend/.yarn/patches/a.patch",
        "backend/.yarn/releases/yarn.cjs", "backend/.yarn/plugins/a.cjs"}},
      {"bun", {"backend/node_modules/.bin/tsc", "backend/dist/index.js"}, {"backend/bun.lock", "frontend/bun.lock"}},
  };
  for (const Paths& paths : table) {
    SCOPED_TRACE(paths.manager);
    TempDir dir;
    const RunResult result = run(dir.path, "", {.args = argumentsOf("b-vite-fastify-" + paths.manager)});
    ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
    ASSERT_EQ(std::system(("git -C '" + dir.path + "' init -q").c_str()), 0);
    for (const auto& [path, ignored] : {std::pair{&paths.ignored, true}, std::pair{&paths.kept, false}}) {
      for (const std::string& file : *path) {
        const int status = std::system(("git -C '" + dir.path + "' check-ignore -q '" + file + "'").c_str());
        EXPECT_EQ(status == 0, ignored) << file << (ignored ? " is not left out" : " is left out");
      }
    }
  }
}

TEST(PackageManager, AManagerMissingFromPathStopsTheRunBeforeAnything) {
  support::ScratchDir tools{"tools"};
  makeStandIns(tools.path, {"npm", "npx", "rm", "pnpm"});
  for (const auto& [manager, install] : std::vector<std::pair<std::string, std::string>>{
           {"yarn", "npm install -g @yarnpkg/cli-dist@4.19.0"}, {"bun", "npm install -g bun@1.5.0"}}) {
    SCOPED_TRACE(manager);
    const Args args = {"--kind", "a", "--name", "shop", "--server", "express", "--yes", "--package-manager", manager};
    TempDir dir;
    const RunResult result = run(dir.path, "", {.env = {{"PATH", tools.path}}, .args = args});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, concat("projektstart: Der Paketmanager ", manager,
                                 " wurde im Suchpfad (PATH) nicht gefunden. Installiere ihn in der erprobten "
                                 "Version mit \"",
                                 install, "\" oder wähle mit --package-manager einen anderen.\n"));
    EXPECT_TRUE(entriesIn(dir.path).empty());
    EXPECT_TRUE(loggedCommands(dir.path).empty());
    // The plan runs nothing and needs no manager.
    Args plan = args;
    plan.emplace_back("-n");
    EXPECT_EQ(run(dir.path, "", {.env = {{"PATH", tools.path}}, .args = plan}).exitStatus, 0);
  }
  // One that is there runs.
  TempDir dir;
  const RunResult there =
      run(dir.path, "",
          {.env = {{"PATH", tools.path}},
           .args = {"--kind", "a", "--name", "shop", "--server", "express", "--yes", "--package-manager", "pnpm"}});
  EXPECT_EQ(there.exitStatus, 0) << there.err;
}

TEST(PackageManager, AnswersThatDoNotFitAreMisuses) {
  const std::vector<std::pair<Args, std::string>> cases = {
      {{"--kind", "a", "--package-manager", "pnmp"},
       "projektstart: --package-manager \"pnmp\": erlaubt sind npm, pnpm, yarn oder bun. Meintest du pnpm?\n"},
      {{"--kind", "a", "--package-manager", "cargo"},
       "projektstart: --package-manager \"cargo\": erlaubt sind npm, pnpm, yarn oder bun.\n"},
      {{"--kind", "c", "--package-manager", "pnpm"},
       "projektstart: --package-manager pnpm passt nicht zur Projektart c: das React-Native-Werkzeug richtet "
       "seine App nur mit npm, yarn oder bun ein.\n"},
      {{"--kind", "b", "--name", "x", "--server", "express", "--frontend", "cra", "--package-manager", "yarn"},
       "projektstart: --package-manager yarn passt nicht zu --frontend cra: create-react-app installiert die "
       "Pakete seiner App selbst mit npm.\n"},
  };
  for (const auto& [args, line] : cases) {
    SCOPED_TRACE(line);
    TempDir dir;
    Args all = args;
    all.emplace_back("--yes");
    const RunResult result = run(dir.path, "", {.args = all});
    EXPECT_EQ(result.exitStatus, 64);
    EXPECT_EQ(result.err, line + "Siehe projektstart --help.\n");
    EXPECT_TRUE(entriesIn(dir.path).empty());
  }
  // npm with either is what they always took.
  TempDir dir;
  EXPECT_EQ(run(dir.path, "", {.args = {"--kind", "c", "--package-manager", "npm", "--yes", "-n"}}).exitStatus, 0);
}

}  // namespace
}  // namespace e2e
