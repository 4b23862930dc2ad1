#pragma once
/// The edits of a package.json, each given the manifest's path. The three
/// edits of a create-react-app frontend each read the whole file, decode it
/// as one JSON object, set one entry, encode the whole document in the
/// fixed written form and replace the file whole. The scripts that a run
/// with answer options adds (the backend's dev, build, start and test, and
/// a dev of create-react-app's app) are set in the file's own text
/// instead (json_edit.h), every other byte as npm wrote it. Any failure is
/// fatal and leaves the file as the previous edit wrote it; failure texts
/// name the path as given.

#include <array>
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

/// The backend's scripts that a run with answer options sets after npm init,
/// in the order the package shows them.
inline constexpr std::array<ManifestEntry, 4> kBackendScripts = {
    ManifestEntry::BackendDevScript, ManifestEntry::BackendBuildScript, ManifestEntry::BackendStartScript,
    ManifestEntry::BackendTestScript};

/// The entry as the plan names it: "proxy", "scripts.start", "port".
std::string manifestEntryShown(ManifestEntry entry);

/// The edit `edit` of the manifest at `path`, by the function below that
/// sets its entry.
void editPackageJSON(const std::string& path, const ManifestEdit& edit, CallSite caller = CallSite::current());

/// Sets one script of the run with answer options (ManifestEntry's
/// BackendDevScript to FrontendDevScript) in the manifest's own text; fatal
/// when "scripts" is there and not an object.
void setPackageJSONScript(const std::string& path, ManifestEntry entry, CallSite caller = CallSite::current());

/// Sets the top-level member `name` to the text `value` in the manifest's
/// own text (the packageManager field).
void setPackageJSONMember(const std::string& path, const std::string& name, const std::string& value,
                          CallSite caller = CallSite::current());

/// Sets the top-level "proxy" to "http://localhost:<backendPort>".
void modifyPackageJSONProxy(const std::string& path, std::int64_t backendPort, CallSite caller = CallSite::current());

/// Sets "start" in the top-level "scripts" object to
/// "BROWSER=None react-scripts start"; fatal when "scripts" is missing or
/// not an object.
void modifyPackageJSONStartScript(const std::string& path, CallSite caller = CallSite::current());

/// Sets the top-level "port" to the number `frontendPort`.
void modifyPackageJSONPort(const std::string& path, std::int64_t frontendPort, CallSite caller = CallSite::current());
