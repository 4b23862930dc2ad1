// Prints one compiled-in text, rendered as the program renders it, so that
// the checks of tests/real/templates can hand it to real tools.
//
//   template_print NAME [Field=Value]...
//
// NAME is the text's constant name in src/ (any of src/template_list.h).
// The fields start as the sample project's (DirName shop-app, ServerChoice
// express, ports 8800, 80 and 3000); the editor texts get its FrontendPort
// and BackendPort; texts the program writes unchanged are printed unchanged.

#include <exception>
#include <string>
#include <string_view>

#include "config.h"
#include "console.h"
#include "sample.h"
#include "template_list.h"

namespace {

int fail(std::string_view text) {
  writeError("template_print: " + std::string(text) + "\n");
  return 2;
}

bool setField(Config& config, std::string_view assignment) {
  auto equals = assignment.find('=');
  if (equals == std::string_view::npos) return false;
  std::string_view name = assignment.substr(0, equals);
  std::string value(assignment.substr(equals + 1));
  if (name == "DirName")
    config.DirName = value;
  else if (name == "ServerChoice")
    config.ServerChoice = value;
  else if (name == "BackendPort")
    config.BackendPort = std::stoll(value);
  else if (name == "NginxPort")
    config.NginxPort = std::stoll(value);
  else if (name == "FrontendPort")
    config.FrontendPort = std::stoll(value);
  else
    return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return fail("usage: template_print NAME [Field=Value]...");
  const Template* entry = findTemplate(argv[1]);
  if (entry == nullptr) return fail("no text named " + std::string(argv[1]));
  Config config = support::sampleConfig();
  for (int i = 2; i < argc; ++i) {
    try {
      if (!setField(config, argv[i])) return fail(std::string("not a field assignment: ") + argv[i]);
    } catch (const std::exception&) {
      return fail(std::string("not a number: ") + argv[i]);
    }
  }

  std::string out;
  if (Failure failure = renderAsWritten(*entry, config, out)) return fail(*failure);
  writeOut(out);
  return 0;
}
