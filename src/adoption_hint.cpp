#include "adoption_hint.h"

#include <sys/stat.h>

#include <optional>
#include <regex>
#include <string>
#include <string_view>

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

// The first group of `pattern`'s first match in the file at `path`, or "".
std::string readOff(const std::string& path, const std::regex& pattern) {
  const std::string text = contentOf(path);
  std::smatch match;
  return std::regex_search(text, match, pattern) ? match[1].str() : std::string();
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
  if (isFolder("MyReactNativeApp")) return command + "c";
  const bool medium = isFolder("frontend");
  command += medium ? "b" : "a";

  const std::string name = readOff("docker-compose.yml", std::regex(R"(container_name: ([a-z0-9-]+)_container)"));
  add(command, "--name", name.empty() ? "NAME" : name);
  const std::string index = contentOf("backend/src/index.ts");
  const bool fastify = index.find("from 'fastify'") != std::string::npos;
  const bool express = index.find("from 'express'") != std::string::npos;
  add(command, "--server", fastify == express ? "SERVER" : fastify ? "fastify" : "express");
  const bool vite = medium && !isMissing("frontend/vite.config.ts");
  if (vite) command += " --frontend vite";

  const std::regex digits(R"(\|\| (\d+)\) : \d+;)");
  add(command, "--backend-port", readOff("backend/src/index.ts", digits));
  if (medium) {
    add(command, "--nginx-port", readOff("Dockerfile", std::regex(R"(listen (\d+);)")));
    add(command, "--frontend-port",
        vite ? readOff("frontend/vite.config.ts", std::regex(R"(port: (\d+),)"))
             : readOff("frontend/.env.development", std::regex(R"(^PORT=(\d+))")));
  }
  return command;
}
