#pragma once
/// The three edits of a frontend's package.json, each given the manifest's
/// path. Each reads the whole file, decodes it as one JSON object, sets one
/// entry, encodes the whole document in the fixed written form and replaces
/// the file whole. Any failure is fatal and leaves the file as the previous
/// edit wrote it; failure texts name the path as given.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "steps.h"
#include "stopping.h"

/// The entry that `edit` sets, as a JSON pointer ("/proxy",
/// "/scripts/start", "/port"), and the value it sets there. An update
/// merges the manifest by these entries.
std::string manifestEntryPointer(ManifestEntry entry);
nlohmann::json manifestEntryValue(const ManifestEdit& edit);

/// Sets the top-level "proxy" to "http://localhost:<backendPort>".
void modifyPackageJSONProxy(const std::string& path, std::int64_t backendPort, CallSite caller = CallSite::current());

/// Sets "start" in the top-level "scripts" object to
/// "BROWSER=None react-scripts start"; fatal when "scripts" is missing or
/// not an object.
void modifyPackageJSONStartScript(const std::string& path, CallSite caller = CallSite::current());

/// Sets the top-level "port" to the number `frontendPort`.
void modifyPackageJSONPort(const std::string& path, std::int64_t frontendPort, CallSite caller = CallSite::current());
