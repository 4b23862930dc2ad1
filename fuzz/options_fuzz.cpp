// The command line over any arguments (the input split at NUL bytes), then
// the dialogue's check of the given answers together: the reading ends, a
// failure is German lines that each begin with the program's name, and what
// both accept passes its question's rules again (a given port lies in 1 to
// 65535), fits the kind of project and gives no port to two services; with
// --yes it holds every answer that has no default.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console.h"
#include "dialogue.h"
#include "fuzz_support.h"
#include "options.h"
#include "ports.h"

namespace {

std::vector<std::string> argumentsOf(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.emplace_back();
    } else {
      arguments.back() += static_cast<char>(data[i]);
    }
  }
  return arguments;
}

void checkFailureText(const std::string& text) {
  fuzz::check(!text.empty() && text.back() == '\n', "a failure text does not end with a line feed", text);
  std::size_t begin = 0;
  while (begin < text.size()) {
    fuzz::check(text.compare(begin, 14, "projektstart: ") == 0, "a failure line does not name the program", text);
    begin = text.find('\n', begin) + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> arguments = argumentsOf(data, size);
  Options options;
  if (Failure failure = parseOptions(arguments, options)) {
    checkFailureText(*failure);
    return 0;
  }
  const Answers& given = options.Given;
  // Before the kind is known a name of hyphens only passes: the React
  // Native app takes one; the check against the kind below refuses it for
  // the others.
  if (given.ProjectName) fuzz::check(isValidProjectName(*given.ProjectName), "an invalid name was taken");
  if (given.ServerChoice) {
    fuzz::check(*given.ServerChoice == "express" || *given.ServerChoice == "fastify", "an invalid server was taken");
  }
  for (const auto* port : {&given.BackendPort, &given.NginxPort, &given.FrontendPort}) {
    if (!*port) continue;
    const auto number = acceptPortAnswer(**port, 1);
    fuzz::check(number.has_value() && *number >= 1 && *number <= 65535, "an invalid port was taken", **port);
  }
  if (options.Help || options.Version) return 0;
  // The dialogue checks the answers together before it asks anything.
  if (Failure failure = checkGivenAnswers(given, options.Yes)) {
    checkFailureText(*failure);
    return 0;
  }
  if (given.Kind) {
    fuzz::check(!misfitForKind(given, *given.Kind), "an answer the kind does not ask for was taken");
    if (given.ProjectName && *given.Kind != ProjectKind::ReactNative) {
      fuzz::check(!sanitizeDirName(*given.ProjectName).empty(), "a name that makes no folder name was taken");
    }
  }
  if (given.Kind == ProjectKind::Medium) {
    // Of the medium project's three services, no two were given one port.
    std::vector<std::int64_t> ports;
    for (const auto* port : {&given.BackendPort, &given.NginxPort, &given.FrontendPort}) {
      if (*port && !trimSpace(**port).empty()) ports.push_back(*acceptPortAnswer(**port, 1));
    }
    for (std::size_t i = 0; i < ports.size(); ++i) {
      for (std::size_t j = 0; j < i; ++j) fuzz::check(ports[i] != ports[j], "one port for two services was taken");
    }
  }
  if (options.Yes) {
    fuzz::check(given.Kind.has_value(), "--yes without --kind was taken");
    if (*given.Kind != ProjectKind::ReactNative) {
      fuzz::check(given.ProjectName.has_value(), "--yes without --name was taken");
      fuzz::check(given.ServerChoice.has_value(), "--yes without --server");
    }
    fuzz::check(!asksAnyQuestion(given, *given.Kind, true), "--yes still asks a question");
  }
  return 0;
}
