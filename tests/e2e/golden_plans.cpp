#include "golden_plans.h"

#include <sstream>
#include <stdexcept>

#include "harness.h"

namespace e2e {

namespace {

std::vector<PlannedKind> everyKind() {
  std::vector<PlannedKind> kinds;
  auto add = [&kinds](const std::string& name, const std::vector<std::string>& answers) {
    std::vector<std::string> args = answers;
    args.insert(args.end(), {"--yes", "-n"});
    kinds.push_back({name, args});
    // --latest names the packages as a run without arguments does: its
    // commands are those of such a run with the same answers.
    std::vector<std::string> latest = args;
    latest.emplace_back("--latest");
    kinds.push_back({name + "-latest", latest});
    args.emplace_back("--git");
    kinds.push_back({name + "-git", args});
  };
  for (const std::string server : {"express", "fastify"}) {
    add("a-" + server, {"--kind", "a", "--name", "shop-app", "--server", server});
    // create-react-app's frontend named, since an option run takes Vite's
    // unless told otherwise.
    add("b-" + server, {"--kind", "b", "--name", "shop-app", "--server", server, "--frontend", "cra"});
    add("b-vite-" + server, {"--kind", "b", "--name", "shop-app", "--server", server, "--frontend", "vite"});
  }
  add("c", {"--kind", "c"});
  // The other package managers, pinned: the small kind, the medium one
  // with Vite's frontend, and the React Native app where its tool takes
  // the manager.
  for (const std::string manager : {"pnpm", "yarn", "bun"}) {
    const std::vector<std::string> tail = {"--package-manager", manager, "--yes", "-n"};
    auto with = [&tail](std::vector<std::string> answers) {
      answers.insert(answers.end(), tail.begin(), tail.end());
      return answers;
    };
    kinds.push_back({"a-express-" + manager, with({"--kind", "a", "--name", "shop-app", "--server", "express"})});
    kinds.push_back({"b-vite-fastify-" + manager,
                     with({"--kind", "b", "--name", "shop-app", "--server", "fastify", "--frontend", "vite"})});
    if (manager != "pnpm") kinds.push_back({"c-" + manager, with({"--kind", "c"})});
  }
  return kinds;
}

// The words of `text` as a shell reads them; the plan quotes a word only in
// single quotes, a quote within it as '\''.
std::vector<std::string> shellWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else if (c == '\'') {
      const std::size_t end = text.find('\'', i + 1);
      if (end == std::string_view::npos) throw std::runtime_error("an open quote in: " + std::string(text));
      word += text.substr(i + 1, end - i - 1);
      i = end;
      inWord = true;
    } else if (c == '\\' && i + 1 < text.size()) {
      word += text[++i];
      inWord = true;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

bool partOfAVersion(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' || c == '+';
}

}  // namespace

const std::vector<PlannedKind>& plannedKinds() {
  static const std::vector<PlannedKind> kinds = everyKind();
  return kinds;
}

std::string goldenPlanPath(std::string_view name) { return concat(kGoldenPlansDir, "/", name); }

std::string planAsKept(std::string_view plan) {
  const std::string version = "projektstart " PROJEKTSTART_VERSION;
  const std::string mark = "projektstart @VERSION@";
  std::string kept(plan);
  for (std::size_t at = kept.find(version); at != std::string::npos; at = kept.find(version, at + 1)) {
    const std::size_t after = at + version.size();
    if (after < kept.size() && partOfAVersion(kept[after])) continue;
    kept.replace(at, version.size(), mark);
  }
  return kept;
}

std::vector<PlannedCommand> goldenPlanCommands(std::string_view name) {
  const std::string path = goldenPlanPath(name);
  if (!isRegularFile(path)) throw std::runtime_error("no golden plan " + path);
  std::istringstream lines(planWithoutNumbers(readFile(path)));
  std::vector<PlannedCommand> commands;
  constexpr std::string_view kCommand = "  Befehl in ";
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with(kCommand)) continue;
    // "  Befehl in FOLDER[ (ASIDE)...]: WORDS"; no folder holds a blank.
    const std::size_t folderEnd = line.find_first_of(" :", kCommand.size());
    if (folderEnd == std::string::npos) throw std::runtime_error("not a command: " + line);
    const std::size_t wordsAt = line.find("): ", folderEnd);
    PlannedCommand command{.line = line.substr(2),
                           .folder = line.substr(kCommand.size(), folderEnd - kCommand.size()),
                           .words = {},
                           .condition = {}};
    if (line.compare(folderEnd, 2, ": ") == 0) {
      command.words = shellWords(std::string_view(line).substr(folderEnd + 2));
    } else if (line.compare(folderEnd, 2, " (") == 0 && wordsAt != std::string::npos) {
      command.words = shellWords(std::string_view(line).substr(wordsAt + 3));
      constexpr std::string_view kWhen = "(nur wenn ";
      const std::size_t when = line.find(kWhen, folderEnd);
      if (when != std::string::npos && when < wordsAt) {
        command.condition = line.substr(when + kWhen.size(), line.find(')', when) - when - kWhen.size());
      }
    } else {
      throw std::runtime_error("not a command: " + line);
    }
    commands.push_back(command);
  }
  return commands;
}

std::vector<std::vector<std::string>> goldenPlanWords(std::string_view name) {
  std::vector<std::vector<std::string>> words;
  for (const PlannedCommand& command : goldenPlanCommands(name)) words.push_back(command.words);
  return words;
}

}  // namespace e2e
