#include "fail.h"

#include <cstdlib>
#include <string>

#include "console.h"

namespace {

std::string_view baseName(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

void fatalFailure(std::string_view text, std::string_view operation, CallSite caller) {
  std::string report = "panic: ";
  report += text;
  report += "\n\nstopped in ";
  report += operation;
  report += "\n\tcalled from ";
  report += caller.function;
  report += " (";
  report += baseName(caller.file);
  report += ':';
  report += std::to_string(caller.line);
  report += ")\n";
  writeError(report);
  std::_Exit(2);
}

void reportAndStop(std::string_view message) {
  writeOut(message);
  std::_Exit(1);
}
