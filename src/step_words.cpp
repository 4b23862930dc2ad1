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

// The options of the package tools that name the package's folder.
bool namesFolder(std::string_view word) { return word == "--prefix" || word == "--dir" || word == "--cwd"; }

// The package tools' words apart: the verb (the first word that is no
// option), the folder an option names, the packages, and whether they are
// development dependencies.
struct ToolWords {
  std::string verb;
  std::string folder;
  std::vector<std::string> packages;
  bool development = false;
};

ToolWords toolWords(const std::vector<std::string>& words) {
  ToolWords tool;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (namesFolder(word)) {
      if (i + 1 < words.size()) tool.folder = words[++i];
    } else if (word == "--save-dev" || word == "-D" || word == "--dev") {
      tool.development = true;
    } else if (word.empty() || word[0] == '-') {
      continue;
    } else if (tool.verb.empty()) {
      tool.verb = word;
    } else {
      tool.packages.push_back(word);
    }
  }
  return tool;
}

// "npm install --prefix <folder> [--save-dev] <packages>", and the other
// tools' "add".
std::string installWords(const ToolWords& tool) {
  std::string text = partOf(tool.folder);
  text += tool.development ? "Entwicklungspakete installieren" : "Pakete installieren";
  if (tool.packages.empty()) return text;
  text += " (";
  for (std::size_t i = 0; i < tool.packages.size() && i < kPackagesNamed; ++i) {
    if (i > 0) text += ", ";
    text += tool.packages[i];
  }
  if (tool.packages.size() > kPackagesNamed) text += ", …";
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
  const bool packageTool = program == "npm" || program == "pnpm" || program == "yarn" || program == "bun";
  const ToolWords parts = toolWords(words);
  if (packageTool && parts.verb == "create" && !parts.packages.empty()) {
    return partOf(step.ToolFolder) + "App mit create-" + withoutVersion(parts.packages.front()) + " anlegen";
  }
  if (program == "npx" && verb == "create-react-app")
    return partOf(step.ToolFolder) + "App mit create-react-app anlegen";
  if (program == "npx" && verb.find("react-native") != std::string::npos) {
    return "React-Native-App anlegen (" + tool + ")";
  }
  if (packageTool && parts.verb == "init") {
    return partOf(step.Path) + "package.json anlegen (" + program + " init)";
  }
  if (packageTool && (parts.verb == "install" || parts.verb == "add")) return installWords(parts);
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
