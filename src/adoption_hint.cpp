#include "adoption_hint.h"

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

#include "answers.h"
#include "config.h"
#include "disk.h"
#include "package_manager.h"
#include "paths.h"

namespace {

bool isFolder(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string contentOf(const std::string& path) {
  std::string text;
  if (readWholeFile(path, text)) text.clear();
  return text;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The run of `isPart` characters, one at least, that follows the first
// `before` in `text` that such a run follows, and after which `after` holds
// of the rest; "" where none does. A run is taken whole, as no character of
// it can start what follows: one pass over the text, however long a line.
template <typename IsPart, typename After>
std::string valueBetween(std::string_view text, std::string_view before, IsPart isPart, After after) {
  for (std::size_t at = text.find(before); at != std::string_view::npos; at = text.find(before, at + 1)) {
    const std::size_t begin = at + before.size();
    std::size_t end = begin;
    while (end < text.size() && isPart(text[end])) ++end;
    if (end > begin && after(text.substr(end))) return std::string(text.substr(begin, end - begin));
  }
  return "";
}

// A test of the rest of the text: it starts with `text`.
auto startsWith(std::string_view text) {
  return [text](std::string_view rest) { return rest.starts_with(text); };
}

// The number the program wrote into a file of the project, after `before`
// and before `after`, from the file at `path`.
std::string numberIn(const std::string& path, std::string_view before, std::string_view after) {
  return valueBetween(contentOf(path), before, isDigit, startsWith(after));
}

// The port of create-react-app's development server: "PORT=3000" at the
// very start of its file.
std::string firstLinePort() {
  const std::string text = contentOf("frontend/.env.development");
  if (!text.starts_with("PORT=")) return "";
  std::size_t end = 5;
  while (end < text.size() && isDigit(text[end])) ++end;
  return text.substr(5, end - 5);
}

// The kind of the project here, by the folder that only one kind has.
ProjectKind kindHere() {
  if (isFolder(kReactNativeApp)) return ProjectKind::ReactNative;
  if (isFolder("frontend")) return ProjectKind::Medium;
  return ProjectKind::SmallWeb;
}

bool viteHere() { return !isMissing("frontend/vite.config.ts"); }

// The one word of `row` that the backend imports its package by; "" where
// it imports none of them, or more than one.
std::string importedWord(const AnswerRow& row) {
  const std::string index = contentOf("backend/src/index.ts");
  std::string imported;
  for (std::string_view word : row.words) {
    if (index.find("from '" + std::string(word) + "'") == std::string::npos) continue;
    if (!imported.empty()) return "";
    imported = word;
  }
  return imported;
}

// "… || 8800) : 8800;", the backend's port where no variable gives one.
bool defaultPortFollows(std::string_view rest) {
  if (!rest.starts_with(") : ")) return false;
  rest.remove_prefix(4);
  std::size_t digits = 0;
  while (digits < rest.size() && isDigit(rest[digits])) ++digits;
  return digits > 0 && rest.substr(digits).starts_with(';');
}

// The answer of `row` as the project's files tell it; "" where none does.
std::string readOff(const AnswerRow& row) {
  switch (row.readOff) {
    case ReadOff::Folders:
      return std::string(menuLetter(kindHere()));
    case ReadOff::ContainerName:
      return valueBetween(contentOf("docker-compose.yml"), "container_name: ", isNameCharacter,
                          startsWith("_container"));
    case ReadOff::ServerImport:
      return importedWord(row);
    case ReadOff::BackendPort:
      return valueBetween(contentOf("backend/src/index.ts"), "|| ", isDigit, defaultPortFollows);
    case ReadOff::NginxListen:
      return numberIn("Dockerfile", "listen ", ";");
    case ReadOff::FrontendPort:
      return viteHere() ? numberIn("frontend/vite.config.ts", "port: ", ",") : firstLinePort();
    case ReadOff::Lockfile:
      // npm's is left out: the adoption takes it by default.
      for (const PackageManagerRow& manager : packageManagerTable()) {
        if (manager.Manager != PackageManager::Npm && !isMissing("backend/" + std::string(manager.Lockfile))) {
          return std::string(manager.Name);
        }
      }
      return "";
    case ReadOff::FrontendConfig:
      break;
  }
  // Vite's configuration is there, or else create-react-app made the
  // frontend: named either way, since an adoption with answer options
  // would otherwise take Vite, their default.
  return std::string(viteHere() ? kVite : kCreateReactApp);
}

// The answer of `row` as an option after `command`: what the files tell,
// or the row's placeholder; nothing where there is neither.
void add(std::string& command, const AnswerRow& row) {
  std::string value = readOff(row);
  if (value.empty()) value = row.placeholder;
  if (value.empty()) return;
  // Appended piece by piece, not as one sum of strings: GCC 12 wrongly warns
  // of an overlap (-Wrestrict) in that when it optimises.
  command += ' ';
  command += row.option;
  command += ' ';
  command += value;
}

}  // namespace

std::optional<std::string> enclosingProject() {
  std::string up = "..";
  struct stat below {};
  if (::stat(".", &below) != 0) return std::nullopt;
  for (struct stat here{}; ::stat(up.c_str(), &here) == 0; up += "/..") {
    // The root is its own parent.
    if (here.st_dev == below.st_dev && here.st_ino == below.st_ino) break;
    if (!isMissing(up + "/.projektstart.json")) return up;
    below = here;
  }
  return std::nullopt;
}

std::string adoptionCommand() {
  std::string command = "projektstart update --adopt";
  add(command, kKindRow);
  // An update writes no file into a React Native app: its kind is all that
  // its adoption needs.
  const ProjectKind kind = kindHere();
  if (kind == ProjectKind::ReactNative) return command;
  // Every answer the adoption needs is named, a placeholder where no file
  // tells it, so that it is not asked for afterwards: the words first, then
  // the ports.
  for (const bool ports : {false, true}) {
    for (const AnswerRow& row : kQuestionRows) {
      if (takes(row, kind) && (row.rule == Rule::Port) == ports) add(command, row);
    }
  }
  return command;
}
