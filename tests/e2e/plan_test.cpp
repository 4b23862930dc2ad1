// The dry run against the real run: for every kind and server, in an empty
// folder and in one that holds the user's own files, the plan names the
// same commands in the same folders and order as the stand-ins then log,
// and says of every file what the real run then does to it; the dry run
// itself runs, makes and writes nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "golden_plans.h"
#include "harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

const std::string kPlanHeading = "Plan (nichts wird ausgeführt, angelegt oder geschrieben):\n";

// A command with the folder it runs in, relative to the project.
using Command = std::pair<std::string, std::vector<std::string>>;

// What the plan lists after its steps as there already.
struct There {
  std::vector<std::string> replaced;
  std::vector<std::string> edited;
  std::vector<std::string> toolFolders;
  bool operator==(const There&) const = default;
};

struct Plan {
  std::vector<Command> commands;
  std::map<std::string, std::set<std::string>> files;  // by what happens: "neu", "ersetzt", ...
  std::set<std::string> newFolders;
  std::set<std::string> conditional;  // the files of conditional steps
  std::vector<std::string> conditionalCommands;
  std::set<std::string> editedByCommands;  // the files that a command names as edited
  There there;
};

const std::string kEditedHeading = "Schon vorhanden, der Lauf würde bearbeiten:\n";
const std::string kToolFolderHeading = "Schon vorhanden, das Werkzeug legt es nicht neu an:\n";

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string word;
  while (in >> word) out.push_back(word);
  return out;
}

// Reads the plan as the program prints it; a line it cannot read fails the test.
Plan readPlan(const std::string& numberedOut) {
  // A run with options numbers its plan; what each line says is the same.
  const std::string out = planWithoutNumbers(numberedOut);
  Plan plan;
  EXPECT_EQ(out.rfind(kPlanHeading, 0), 0u) << out;
  std::istringstream lines(out.substr(std::min(out.size(), kPlanHeading.size())));
  std::string line;
  std::vector<std::string>* there = nullptr;
  while (std::getline(lines, line)) {
    if (line + "\n" == kThereHeading || line + "\n" == kEditedHeading || line + "\n" == kToolFolderHeading) {
      there = line + "\n" == kThereHeading    ? &plan.there.replaced
              : line + "\n" == kEditedHeading ? &plan.there.edited
                                              : &plan.there.toolFolders;
      continue;
    }
    EXPECT_EQ(line.rfind("  ", 0), 0u) << line;
    line = line.substr(2);
    if (there != nullptr) {
      // A tool's folder comes with the later steps that change it, indented.
      if (there == &plan.there.toolFolders) {
        if (line.rfind("  ", 0) == 0) continue;
        line = line.substr(0, line.find(' '));
      }
      there->push_back(line);
      continue;
    }
    auto colon = line.find(": ");
    EXPECT_NE(colon, std::string::npos) << line;
    if (colon == std::string::npos) continue;
    std::string head = line.substr(0, colon);
    std::string target = line.substr(colon + 2);
    // What a command edits, or that its tool's folder is there, before the colon.
    for (const std::string aside : {" (bearbeitet ", " (frontend/ ist schon da", " (MyReactNativeApp/ ist schon da"}) {
      auto at = head.find(aside);
      if (at == std::string::npos) continue;
      EXPECT_EQ(head.rfind("Befehl in ", 0), 0u) << line;
      if (aside == " (bearbeitet ")
        plan.editedByCommands.insert(head.substr(at + aside.size(), head.find(')', at) - at - aside.size()));
      head.erase(at, head.find(')', at) + 1 - at);
    }
    auto condition = head.find(" (nur wenn ");
    if (condition != std::string::npos) {
      EXPECT_EQ(head.back(), ')') << line;
      head = head.substr(0, condition);
      if (head.rfind("Befehl in ", 0) == 0) {
        plan.conditionalCommands.push_back(target);
      } else {
        plan.conditional.insert(target);
      }
    }
    if (head.rfind("Befehl in ", 0) == 0) {
      plan.commands.emplace_back(head.substr(10), words(target));
    } else if (head == "Ordner neu") {
      plan.newFolders.insert(target);
    } else if (head == "Ordner bleibt, weil vorhanden") {
    } else if (head == "Datei neu" || head == "Datei ersetzt" || head == "Datei bleibt, weil vorhanden") {
      plan.files[head.substr(6)].insert(target);
    } else if (head == "Datei bearbeitet") {
      EXPECT_EQ(target.back(), ')') << line;
      plan.files["bearbeitet"].insert(target.substr(0, target.find(" (")));
    } else {
      ADD_FAILURE() << "not a plan line: " << line;
    }
  }
  return plan;
}

// Every regular file below `dir` with its content, by relative path.
std::map<std::string, std::string> filesIn(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), dir).string()] = readFile(entry.path().string());
  }
  return files;
}

std::set<std::string> foldersIn(const std::string& dir) {
  std::set<std::string> folders;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_directory()) folders.insert(fs::relative(entry.path(), dir).string());
  }
  return folders;
}

// The commands that the stand-ins logged, each with the folder it ran in.
std::vector<Command> loggedWithFolders(const std::string& dir) {
  const std::string root = fs::canonical(dir).string();
  std::vector<std::string> folders;
  std::istringstream log(readFile(fs::path(dir).parent_path().string() + "/commands.log.dirs"));
  std::string folder;
  while (std::getline(log, folder)) folders.push_back(folder == root ? "." : fs::relative(folder, root).string());
  auto commands = loggedCommands(dir);
  EXPECT_EQ(folders.size(), commands.size());
  std::vector<Command> logged;
  for (std::size_t i = 0; i < commands.size() && i < folders.size(); ++i) logged.emplace_back(folders[i], commands[i]);
  return logged;
}

std::set<std::string> keysOf(const std::map<std::string, std::string>& files) {
  std::set<std::string> keys;
  for (const auto& [path, content] : files) keys.insert(path);
  return keys;
}

TEST(Plan, IsWhatTheRealRunThenDoes) {
  const std::string port = std::to_string(freePort());
  const std::string whereFolder = R"(printf '%s\n' "$PWD" >> "$STANDIN_LOG.dirs")";
  const std::map<std::string, std::string> env = {
      {"STANDIN_SCRIPT_npm", whereFolder}, {"STANDIN_SCRIPT_npx", whereFolder}, {"STANDIN_SCRIPT_rm", whereFolder}};
  struct Case {
    Args args;
    std::vector<std::string> userFiles;    // laid down before, for the second folder
    std::vector<std::string> userFolders;  // likewise
    There there;                           // what the plan then names as there already
  };
  const std::vector<Case> cases = {
      {{"--kind", "a", "--name", "shop", "--server", "express"},
       {"Dockerfile", ".gitignore", "backend/jest.config.js", "backend/package.json"},
       {},
       {{"Dockerfile"}, {"backend/package.json"}, {}}},
      {{"--kind", "a", "--name", "shop", "--server", "fastify", "--backend-port", port},
       {"docker-compose.yml", "backend/tsconfig.json", ".vscode/tasks.json"},
       {"backend/src/static"},
       {{"backend/tsconfig.json", "docker-compose.yml"}, {}, {}}},
      {{"--kind", "b", "--name", "shop", "--server", "express", "--frontend", "cra"},
       {"backend/src/index.ts", "Dockerfile", ".dockerignore"},
       {"frontend"},
       {{"backend/src/index.ts", "Dockerfile"}, {}, {"frontend/"}}},
      {{"--kind", "b", "--name", "shop", "--server", "fastify", "--frontend", "cra", "--frontend-port", port},
       {"backend/tsconfig.json", "docker-compose.yml", ".vscode/launch.json", "frontend/.env.development"},
       {},
       {{"backend/tsconfig.json", "docker-compose.yml"}, {}, {"frontend/"}}},
      {{"--kind", "c", "--name", "app"}, {".gitignore"}, {"MyReactNativeApp"}, {{}, {}, {"MyReactNativeApp/"}}},
      // An empty frontend folder takes create-vite's app as a missing one does.
      {{"--kind", "b", "--name", "shop", "--server", "express", "--frontend", "vite"},
       {"Dockerfile", ".dockerignore", "backend/jest.config.js"},
       {"frontend"},
       {{"Dockerfile"}, {}, {"frontend/"}}},
      {{"--kind", "b", "--name", "shop", "--server", "fastify", "--frontend", "vite"},
       {"docker-compose.yml", ".vscode/tasks.json"},
       {},
       {{"docker-compose.yml"}, {}, {}}},
  };
  for (const Case& c : cases) {
    for (bool withUserFiles : {false, true}) {
      std::string trace;
      for (const auto& arg : c.args) trace += arg + " ";
      SCOPED_TRACE(trace + (withUserFiles ? "with the user's files" : "in an empty folder"));
      TempDir dir;
      if (withUserFiles) {
        for (const auto& folder : c.userFolders) fs::create_directories(dir.path + "/" + folder);
        for (const auto& file : c.userFiles) {
          fs::create_directories(fs::path(dir.path + "/" + file).parent_path());
          // A manifest of the user's that the run's edits can read.
          writeFile(dir.path + "/" + file, file.ends_with("package.json") ? "{\"scripts\": {}}\n" : "the user's own\n");
        }
      }
      const auto filesBefore = filesIn(dir.path);
      const auto foldersBefore = foldersIn(dir.path);

      Args dryArgs = c.args;
      dryArgs.insert(dryArgs.end(), {"--yes", "--dry-run"});
      RunResult dry = run(dir.path, "", {.env = env, .args = dryArgs});
      EXPECT_EQ(dry.exitStatus, 0);
      EXPECT_EQ(dry.err, "");
      EXPECT_TRUE(loggedCommands(dir.path).empty());
      EXPECT_EQ(filesIn(dir.path), filesBefore);
      EXPECT_EQ(foldersIn(dir.path), foldersBefore);
      const Plan plan = readPlan(plainText(dry.out));
      EXPECT_EQ(plan.there, withUserFiles ? c.there : There{});
      EXPECT_EQ(plan.editedByCommands, std::set<std::string>(plan.there.edited.begin(), plan.there.edited.end()));

      Args realArgs = c.args;
      realArgs.insert(realArgs.end(), {"--yes", "--overwrite", "--jobs", "1"});
      RunResult real = run(dir.path, "", {.env = env, .args = realArgs});
      ASSERT_EQ(real.exitStatus, 0) << plainText(real.out) << real.err;
      EXPECT_EQ(real.err, "");
      EXPECT_EQ(plan.commands, loggedWithFolders(dir.path));
      EXPECT_FALSE(plan.commands.empty());

      const auto filesAfter = filesIn(dir.path);
      const auto foldersAfter = foldersIn(dir.path);
      auto planned = [&](const std::string& what) {
        auto found = plan.files.find(what);
        return found == plan.files.end() ? std::set<std::string>{} : found->second;
      };
      std::set<std::string> made;     // there after, not before
      std::set<std::string> changed;  // there before, other content after
      std::set<std::string> same;     // there before and after alike
      for (const auto& [path, content] : filesAfter) {
        auto before = filesBefore.find(path);
        if (before == filesBefore.end()) {
          made.insert(path);
        } else if (before->second != content) {
          changed.insert(path);
        } else {
          same.insert(path);
        }
      }
      EXPECT_EQ(keysOf(filesBefore).size(), changed.size() + same.size()) << "the run removed a file";
      // What a tool lays down in its own folder besides what the plan names
      // there is the tool's (create-vite's manifest and .gitignore, the
      // React Native app).
      std::erase_if(made, [&](const std::string& path) {
        return (path.rfind("frontend/", 0) == 0 || path.rfind("MyReactNativeApp/", 0) == 0) &&
               std::none_of(plan.files.begin(), plan.files.end(),
                            [&](const auto& files) { return files.second.count(path) != 0; });
      });
      // An edited file is one a tool made in the same run (the stand-in's
      // frontend/package.json) or one that was there; so is a file replaced
      // only where the tool made its app (create-vite's vite.config.ts).
      std::set<std::string> expectMade = planned("neu");
      std::set<std::string> expectChanged;
      for (const auto& path : planned("ersetzt")) {
        (filesBefore.count(path) != 0 || plan.conditional.count(path) == 0 ? expectChanged : expectMade).insert(path);
      }
      for (const auto& path : planned("bearbeitet")) {
        (filesBefore.count(path) != 0 ? expectChanged : expectMade).insert(path);
      }
      EXPECT_EQ(made, expectMade);
      EXPECT_EQ(changed, expectChanged);
      for (const auto& path : planned("bleibt, weil vorhanden")) {
        EXPECT_EQ(same.count(path), 1u) << path << " is to stay as it was";
      }
      for (const auto& folder : plan.newFolders) {
        EXPECT_EQ(foldersBefore.count(folder), 0u) << folder;
        EXPECT_EQ(foldersAfter.count(folder), 1u) << folder;
      }
      // With the stand-ins, create-react-app or create-vite makes the app,
      // so each step that waits for it is taken: the command is among those
      // logged above, the files are there.
      const bool vite = std::find(c.args.begin(), c.args.end(), "vite") != c.args.end();
      // They are the golden plan's: create-vite's packages and the PWA
      // plugin's install, or the removal of create-react-app's repository.
      std::vector<std::string> waiting;
      if (c.args[1] == "b") {
        for (const PlannedCommand& command : goldenPlanCommands(vite ? "b-vite-express" : "b-express")) {
          if (command.condition.empty()) continue;
          std::string words;
          for (const std::string& word : command.words) words += (words.empty() ? "" : " ") + word;
          waiting.push_back(words);
        }
        EXPECT_EQ(waiting.size(), vite ? 2u : 1u);
      }
      EXPECT_EQ(plan.conditionalCommands, waiting);
      for (const auto& target : plan.conditional) {
        EXPECT_EQ(target.rfind("frontend/", 0), 0u) << target;
        EXPECT_EQ(filesAfter.count(target), 1u) << target;
      }
    }
  }
}

TEST(Plan, MarksTheStepsThatWaitForCreateReactApp) {
  TempDir dir;
  RunResult dry =
      run(dir.path, "", {.args = {"-n", "--kind", "b", "--name", "shop", "--server", "express", "--frontend", "cra"}});
  EXPECT_EQ(dry.exitStatus, 0);
  const std::string when = " (nur wenn create-react-app die App gemacht hat): ";
  EXPECT_NE(
      plainText(dry.out).find("  Befehl in . (nur wenn frontend/.git vor dem Lauf fehlte): rm -rf ./frontend/.git\n"),
      std::string::npos)
      << plainText(dry.out);
  for (const char* file : {"frontend/tsconfig.json", "frontend/src/react-app-env.d.ts", "frontend/.env.development"}) {
    EXPECT_NE(plainText(dry.out).find("  Datei neu" + when + file + "\n"), std::string::npos) << file << "\n"
                                                                                              << plainText(dry.out);
  }
  // The set-up files of the real run follow only where the app is there.
  TempDir gone;
  RunResult real =
      run(gone.path, "",
          {.env = {{"STANDIN_SCRIPT_npx", "/bin/rm -f frontend/package.json"}},
           .args = {"--kind", "b", "--name", "shop", "--server", "express", "--frontend", "cra", "--yes"}});
  EXPECT_EQ(real.exitStatus, 3) << "the manifest edits are not taken, and the run says so";
  EXPECT_NE(plainText(real.out).find("Nicht bearbeitet: frontend/package.json fehlt.\n"), std::string::npos)
      << plainText(real.out);
  EXPECT_FALSE(exists(gone.path + "/frontend/tsconfig.json"));
  EXPECT_FALSE(exists(gone.path + "/frontend/.env.development"));
  // The repository's removal waits for nothing the tool does.
  const auto commands = loggedCommands(gone.path);
  EXPECT_NE(std::find(commands.begin(), commands.end(), std::vector<std::string>{"rm", "-rf", "./frontend/.git"}),
            commands.end());
}

}  // namespace
}  // namespace e2e
