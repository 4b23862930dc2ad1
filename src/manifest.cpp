#include "manifest.h"

#include <nlohmann/json.hpp>

#include "disk.h"
#include "json_read.h"
#include "json_written_form.h"

namespace {

using nlohmann::json;

// Reads and decodes the manifest at `path`; any failure ends the program.
json readManifest(const std::string& path, std::string_view operation, CallSite caller) {
  std::string bytes;
  if (auto failure = readWholeFile(path, bytes)) fatalFailure(*failure, operation, caller);
  json document;
  if (auto failure = decodeJsonObject(bytes, document)) fatalFailure(path + ": " + *failure, operation, caller);
  return document;
}

// Encodes `document` in the written form and replaces the manifest with it;
// a failed write leaves the old manifest whole. Any failure ends the program.
void writeManifest(const std::string& path, const json& document, std::string_view operation, CallSite caller) {
  std::string text;
  if (auto failure = encodeWrittenForm(document, text)) fatalFailure(path + ": " + *failure, operation, caller);
  if (auto failure = replaceFileWhole(path, text)) fatalFailure(*failure, operation, caller);
}

}  // namespace

void modifyPackageJSONProxy(const std::string& frontendDir, std::int64_t backendPort, CallSite caller) {
  const std::string path = joinPath(frontendDir, "package.json");
  json document = readManifest(path, "modifyPackageJSONProxy", caller);
  document["proxy"] = "http://localhost:" + std::to_string(backendPort);
  writeManifest(path, document, "modifyPackageJSONProxy", caller);
}

void modifyPackageJSONStartScript(const std::string& frontendDir, CallSite caller) {
  const std::string path = joinPath(frontendDir, "package.json");
  json document = readManifest(path, "modifyPackageJSONStartScript", caller);
  auto scripts = document.find("scripts");
  if (scripts == document.end() || !scripts->is_object()) {
    fatalFailure("scripts not a valid object", "modifyPackageJSONStartScript", caller);
  }
  (*scripts)["start"] = "BROWSER=None react-scripts start";
  writeManifest(path, document, "modifyPackageJSONStartScript", caller);
}

void modifyPackageJSONPort(const std::string& frontendDir, std::int64_t frontendPort, CallSite caller) {
  const std::string path = joinPath(frontendDir, "package.json");
  json document = readManifest(path, "modifyPackageJSONPort", caller);
  // An integer, so that every port is written with all its digits.
  document["port"] = frontendPort;
  writeManifest(path, document, "modifyPackageJSONPort", caller);
}
