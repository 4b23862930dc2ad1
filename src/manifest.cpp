#include "manifest.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <nlohmann/json.hpp>

#include "disk.h"
#include "json_edit.h"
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
    case ManifestEntry::BackendStartScript:
      return "/scripts/start";
    case ManifestEntry::BackendDevScript:
    case ManifestEntry::FrontendDevScript:
      return "/scripts/dev";
    case ManifestEntry::BackendBuildScript:
      return "/scripts/build";
    case ManifestEntry::BackendTestScript:
      return "/scripts/test";
    case ManifestEntry::PackageManagerField:
      return "/packageManager";
    case ManifestEntry::Port:
      break;
  }
  return "/port";
}

std::string manifestEntryShown(ManifestEntry entry) {
  std::string shown = manifestEntryPointer(entry).substr(1);
  std::replace(shown.begin(), shown.end(), '/', '.');
  return shown;
}

json manifestEntryValue(const ManifestEdit& edit) {
  switch (edit.Entry) {
    case ManifestEntry::Proxy:
      return "http://localhost:" + std::to_string(edit.Port);
    case ManifestEntry::StartScript:
    case ManifestEntry::FrontendDevScript:
      return "BROWSER=None react-scripts start";
    // nodemon runs a TypeScript file through ts-node, as the next steps
    // started it before the script was there.
    case ManifestEntry::BackendDevScript:
      return "nodemon src/index.ts";
    case ManifestEntry::BackendBuildScript:
      return "tsc";
    case ManifestEntry::BackendStartScript:
      return "node dist/index.js";
    case ManifestEntry::BackendTestScript:
      return "jest";
    case ManifestEntry::PackageManagerField:
      return edit.Value;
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

void setPackageJSONScript(const std::string& path, ManifestEntry entry, CallSite caller) {
  constexpr std::string_view operation = "setPackageJSONScript";
  std::string text;
  if (auto failure = readWholeFile(path, text)) fatalFailure(*failure, operation, caller);
  const json value = manifestEntryValue({entry});
  const std::vector<std::string> names = {"scripts",
                                          manifestEntryPointer(entry).substr(std::string("/scripts/").size())};
  if (auto failure = setMemberInText(text, names, &value)) fatalFailure(path + ": " + *failure, operation, caller);
  if (auto failure = replaceFileWhole(path, text)) fatalFailure(*failure, operation, caller);
}

void setPackageJSONMember(const std::string& path, const std::string& name, const std::string& value, CallSite caller) {
  constexpr std::string_view operation = "setPackageJSONMember";
  std::string text;
  if (auto failure = readWholeFile(path, text)) fatalFailure(*failure, operation, caller);
  const json member = value;
  if (auto failure = setMemberInText(text, {name}, &member)) fatalFailure(path + ": " + *failure, operation, caller);
  if (auto failure = replaceFileWhole(path, text)) fatalFailure(*failure, operation, caller);
}

void editPackageJSON(const std::string& path, const ManifestEdit& edit, CallSite caller) {
  switch (edit.Entry) {
    case ManifestEntry::Proxy:
      modifyPackageJSONProxy(path, edit.Port, caller);
      return;
    case ManifestEntry::StartScript:
      modifyPackageJSONStartScript(path, caller);
      return;
    case ManifestEntry::Port:
      modifyPackageJSONPort(path, edit.Port, caller);
      return;
    case ManifestEntry::BackendDevScript:
    case ManifestEntry::BackendBuildScript:
    case ManifestEntry::BackendStartScript:
    case ManifestEntry::BackendTestScript:
    case ManifestEntry::FrontendDevScript:
      setPackageJSONScript(path, edit.Entry, caller);
      return;
    case ManifestEntry::PackageManagerField:
      setPackageJSONMember(path, "packageManager", edit.Value, caller);
      return;
  }
}
