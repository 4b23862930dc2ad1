#include "step_words.h"

#include <algorithm>
#include <vector>

#include "console.h"

namespace {

// How many packages a line names before it leaves the rest out.
constexpr std::size_t kPackagesNamed = 3;

// The part of the project that a path below the root lies in, as a line
// begins with it: "Frontend: ", "Backend: ", or nothing.
std::string partOf(std::string_view path) {
  while (path.substr(0, 2) == "./") path.remove_prefix(2);
  const std::string_view first = path.substr(0, path.find('/'));
  if (first == "frontend") return "Frontend: ";
  if (first == "backend") return "Backend: ";
  return {};
}

// The value after `option` in `words`, or nothing.
std::string valueAfter(const std::vector<std::string>& words, std::string_view option) {
  const auto at = std::find(words.begin(), words.end(), option);
  if (at == words.end() || std::next(at) == words.end()) return {};
  return *std::next(at);
}

// "npm install --prefix <folder> [--save-dev] <packages>".
std::string npmInstall(const std::vector<std::string>& words) {
  std::vector<std::string> packages;
  bool development = false;
  for (std::size_t i = 2; i < words.size(); ++i) {
    if (words[i] == "--prefix") {
      ++i;
    } else if (words[i] == "--save-dev" || words[i] == "-D") {
      development = true;
    } else if (words[i].empty() || words[i][0] != '-') {
      packages.push_back(words[i]);
    }
  }
  std::string text = partOf(valueAfter(words, "--prefix"));
  text += development ? "Entwicklungspakete installieren" : "Pakete installieren";
  if (packages.empty()) return text;
  text += " (";
  for (std::size_t i = 0; i < packages.size() && i < kPackagesNamed; ++i) {
    if (i > 0) text += ", ";
    text += packages[i];
  }
  if (packages.size() > kPackagesNamed) text += ", …";
  text += ')';
  return text;
}

// A tool's name in a package's spelling ("vite@9" for create-vite).
std::string withoutVersion(std::string_view name) {
  const std::size_t at = name.find('@', 1);
  return std::string(name.substr(0, at));
}

std::string commandWords(const PlannedStep& step, std::string_view root) {
  const std::vector<std::string>& words = step.Words;
  const std::string& program = words.front();
  const std::string verb = words.size() > 1 ? words[1] : std::string();
  const std::string tool = step.ToolFolder.empty() ? std::string() : escapeControls(step.ToolFolder);
  if (program == "npm" && verb == "create" && words.size() > 2) {
    return partOf(step.ToolFolder) + "App mit create-" + withoutVersion(words[2]) + " anlegen";
  }
  if (program == "npx" && verb == "create-react-app")
    return partOf(step.ToolFolder) + "App mit create-react-app anlegen";
  if (program == "npx" && verb.find("react-native") != std::string::npos) {
    return "React-Native-App anlegen (" + tool + ")";
  }
  if (program == "npm" && verb == "init") return partOf(step.Path) + "package.json anlegen (npm init)";
  if (program == "npm" && verb == "install") return npmInstall(words);
  if (program == "rm" && words.size() > 2) {
    return partOf(words.back()) + escapeControls(shownPath(words.back(), root)) + " entfernen";
  }
  if (program == "git" && verb == "init") return "Git: Repository anlegen";
  if (program == "git" && verb == "add") return "Git: Dateien vormerken";
  if (program == "git" && verb == "commit") return "Git: erster Commit";
  // As the plan shows it, after its folder.
  std::string text = "Befehl:";
  for (const std::string& word : words) {
    text += ' ';
    text += escapeControls(shellWord(word));
  }
  return text;
}

}  // namespace

std::string progressWords(const PlannedStep& step, std::string_view root) {
  if (step.Action == StepAction::RunCommand && !step.Words.empty()) return commandWords(step, root);
  return stepLine(step, root);
}
