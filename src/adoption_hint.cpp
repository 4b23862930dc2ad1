#include "adoption_hint.h"

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

#include "config.h"
#include "disk.h"
#include "paths.h"

namespace {

bool isFolder(const char* path) {
  struct stat status {};
  return ::stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

std::string contentOf(const std::string& path) {
  std::string text;
  if (readWholeFile(path, text)) text.clear();
  return text;
}

bool isNameCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }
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

void add(std::string& command, std::string_view option, const std::string& value) {
  if (value.empty()) return;
  // Appended piece by piece, not as one sum of strings: GCC 12 wrongly warns
  // of an overlap (-Wrestrict) in that when it optimises.
  command += ' ';
  command += option;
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
  std::string command = "projektstart update --adopt --kind ";
  if (isFolder(kReactNativeApp)) return command + "c";
  const bool medium = isFolder("frontend");
  command += medium ? "b" : "a";

  const std::string name =
      valueBetween(contentOf("docker-compose.yml"), "container_name: ", isNameCharacter, startsWith("_container"));
  add(command, "--name", name.empty() ? "NAME" : name);
  const std::string index = contentOf("backend/src/index.ts");
  const bool fastify = index.find("from 'fastify'") != std::string::npos;
  const bool express = index.find("from 'express'") != std::string::npos;
  add(command, "--server", fastify == express ? "SERVER" : fastify ? "fastify" : "express");
  const bool vite = medium && !isMissing("frontend/vite.config.ts");
  if (vite) command += " --frontend vite";

  // "… || 8800) : 8800;", the backend's port where no variable gives one.
  const auto defaultPortFollows = [](std::string_view rest) {
    if (!rest.starts_with(") : ")) return false;
    rest.remove_prefix(4);
    std::size_t digits = 0;
    while (digits < rest.size() && isDigit(rest[digits])) ++digits;
    return digits > 0 && rest.substr(digits).starts_with(';');
  };
  // Every answer the adoption needs is named, a placeholder where no file
  // tells it, so that it is not asked for afterwards.
  const auto orPlaceholder = [](const std::string& value) { return value.empty() ? std::string("PORT") : value; };
  add(command, "--backend-port", orPlaceholder(valueBetween(index, "|| ", isDigit, defaultPortFollows)));
  if (medium) {
    add(command, "--nginx-port", orPlaceholder(numberIn("Dockerfile", "listen ", ";")));
    add(command, "--frontend-port",
        orPlaceholder(vite ? numberIn("frontend/vite.config.ts", "port: ", ",") : firstLinePort()));
  }
  return command;
}
