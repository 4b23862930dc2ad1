#include "manifest.h"

#include <cerrno>
#include <cstring>
#include <new>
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

// The report for running out of memory during the edit under way. A failed
// allocation ends the program from the allocator's handler, without
// unwinding: freeing a large document takes memory of its own.
const std::string* outOfMemoryReport = nullptr;

void endOutOfMemory() { endWithFatalReport(*outOfMemoryReport); }

// One edit: reads and decodes the manifest at `path`, lets `change`
// set its entry, encodes the document in the written form and replaces the
// manifest with it; a failed write leaves the old manifest whole. Any failure
// ends the program, and so does a manifest too large for the memory that the
// program may use, before anything is written.
template <typename Change>
void rewriteManifest(const std::string& path, std::string_view operation, CallSite caller, Change change) {
  const std::string report = fatalReport(path + ": " + std::strerror(ENOMEM), operation, caller);
  outOfMemoryReport = &report;
  std::new_handler previous = std::set_new_handler(endOutOfMemory);
  std::string text;
  {
    json document = readManifest(path, operation, caller);
    change(document);
    if (auto failure = encodeWrittenForm(document, text)) fatalFailure(path + ": " + *failure, operation, caller);
  }
  std::set_new_handler(previous);
  outOfMemoryReport = nullptr;
  if (auto failure = replaceFileWhole(path, text)) fatalFailure(*failure, operation, caller);
}

}  // namespace

std::string manifestEntryPointer(ManifestEntry entry) {
  switch (entry) {
    case ManifestEntry::Proxy:
      return "/proxy";
    case ManifestEntry::StartScript:
      return "/scripts/start";
    case ManifestEntry::Port:
      break;
  }
  return "/port";
}

json manifestEntryValue(const ManifestEdit& edit) {
  switch (edit.Entry) {
    case ManifestEntry::Proxy:
      return "http://localhost:" + std::to_string(edit.Port);
    case ManifestEntry::StartScript:
      return "BROWSER=None react-scripts start";
    case ManifestEntry::Port:
      break;
  }
  // An integer, so that every port is written with all its digits.
  return edit.Port;
}

void modifyPackageJSONProxy(const std::string& path, std::int64_t backendPort, CallSite caller) {
  rewriteManifest(path, "modifyPackageJSONProxy", caller, [&](json& document) {
    document["proxy"] = manifestEntryValue({ManifestEntry::Proxy, backendPort});
  });
}

void modifyPackageJSONStartScript(const std::string& path, CallSite caller) {
  rewriteManifest(path, "modifyPackageJSONStartScript", caller, [&](json& document) {
    auto scripts = document.find("scripts");
    if (scripts == document.end() || !scripts->is_object()) {
      fatalFailure("scripts not a valid object", "modifyPackageJSONStartScript", caller);
    }
    (*scripts)["start"] = manifestEntryValue({ManifestEntry::StartScript});
  });
}

void modifyPackageJSONPort(const std::string& path, std::int64_t frontendPort, CallSite caller) {
  rewriteManifest(path, "modifyPackageJSONPort", caller, [&](json& document) {
    document["port"] = manifestEntryValue({ManifestEntry::Port, frontendPort});
  });
}
