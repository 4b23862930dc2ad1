// The template engine over any template text and any field values.
//
// The input holds, one per line, the values of DirName and ServerChoice and
// the three ports, then the template text. Rendering either succeeds or
// fails with the engine's text naming the template; the writer that
// streams into a file leaves exactly what rendering in memory produced up
// to the same point, and creates no file when the text does not parse; and
// replaceFileFromTemplate writes what rendering produced.

#include <unistd.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "config.h"
#include "fuzz_support.h"
#include "template_engine.h"
#include "writers.h"

namespace {

std::string_view takeLine(std::string_view& rest) {
  std::size_t newline = rest.find('\n');
  std::string_view line = rest.substr(0, newline);
  rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
  return line;
}

std::int64_t numberOf(std::string_view text) {
  std::int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  Config config;
  config.DirName = takeLine(rest);
  config.ServerChoice = takeLine(rest);
  config.BackendPort = numberOf(takeLine(rest));
  config.NginxPort = numberOf(takeLine(rest));
  config.FrontendPort = numberOf(takeLine(rest));
  const std::string_view text = rest;
  const auto fields = templateFields(config);

  std::string rendered;
  Failure failure = renderTemplate("template", text, fields, rendered);
  if (failure) {
    fuzz::check(failure->rfind("template: template:", 0) == 0, "a failure that does not name the template", *failure);
  } else if (text.find("{{") == std::string_view::npos) {
    fuzz::check(rendered == text, "a text without placeholders was changed");
  }

  // Streamed into a file: the same bytes, and the same failure.
  const std::string streamed = fuzz::scratchDir() + "/streamed";
  ::unlink(streamed.c_str());
  Failure streamFailure = writeTemplateFileWhereMissing(streamed, text, fields);
  fuzz::check(streamFailure == failure, "the streaming writer fails differently",
              streamFailure.value_or("none") + " / " + failure.value_or("none"));
  // The file appears whole or not at all.
  if (exists(streamed)) {
    fuzz::check(!failure.has_value(), "the streaming writer left a file after a failure");
    fuzz::check(support::readFile(streamed) == rendered, "the streamed file differs from the rendered text");
  } else {
    fuzz::check(failure.has_value(), "the streaming writer created no file");
  }
  for (const auto& entry : std::filesystem::directory_iterator(fuzz::scratchDir())) {
    fuzz::check(entry.path().filename().string().rfind(".streamed", 0) != 0, "a temporary file was left",
                entry.path().string());
  }

  // A text that renders is written whole; anything else would end the
  // program, which the death tests cover.
  if (!failure) {
    const std::string generated = fuzz::scratchDir() + "/generated";
    replaceFileFromTemplate(generated, text, fields);
    fuzz::check(support::readFile(generated) == rendered, "replaceFileFromTemplate wrote other bytes");
  }
  return 0;
}
