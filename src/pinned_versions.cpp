#include "pinned_versions.h"

#include <algorithm>

namespace {

// A spec split into its name and its range; a scope's "@" is part of the
// name.
struct Spec {
  std::string_view name;
  std::string_view range;  // empty where none is given
};

Spec split(std::string_view spec) {
  const std::size_t at = spec.find('@', spec.starts_with('@') ? 1 : 0);
  if (at == std::string_view::npos) return {spec, {}};
  return {spec.substr(0, at), spec.substr(at + 1)};
}

// The major version a range names: "18", "^5.16.1" and "~7.0.2" give 18, 5
// and 7; nothing for a range without one.
std::string_view majorOf(std::string_view range) {
  const std::size_t start = range.find_first_of("0123456789");
  if (start == std::string_view::npos) return {};
  const std::size_t end = range.find_first_not_of("0123456789", start);
  return range.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// The table's entry for `spec`: of its name, the one whose major the range
// names, or the only one where it names none.
const PinnedPackage* entryOf(std::string_view spec) {
  const Spec parts = split(spec);
  const std::string_view major = majorOf(parts.range);
  const PinnedPackage* found = nullptr;
  std::size_t ofName = 0;
  for (const PinnedPackage& package : kPinnedPackages) {
    if (package.Name != parts.name) continue;
    ++ofName;
    const std::string_view version = package.Version;
    if (major.empty() ||
        (version.starts_with(major) && version.size() > major.size() && version[major.size()] == '.')) {
      found = &package;
      if (!major.empty()) return found;
    }
  }
  return ofName == 1 ? found : nullptr;
}

std::string withVersion(std::string_view name, std::string_view version) {
  std::string text(name);
  text += '@';
  text += version;
  return text;
}

}  // namespace

std::string pinnedSpec(std::string_view spec) {
  const PinnedPackage* entry = entryOf(spec);
  if (entry == nullptr) return std::string(spec);
  return withVersion(entry->Name, entry->Version);
}

bool isPinned(std::string_view spec) { return entryOf(spec) != nullptr; }

std::string pinnedCreateSpec(std::string_view spec) {
  const Spec parts = split(spec);
  std::string tool = "create-";
  tool += parts.name;
  tool += parts.range.empty() ? "" : "@";
  tool += parts.range;
  const PinnedPackage* entry = entryOf(tool);
  if (entry == nullptr) return std::string(spec);
  return withVersion(parts.name, entry->Version);
}

std::vector<std::string> npmInstallWords(std::string_view folder, std::span<const std::string_view> packages,
                                         bool asDevDependencies, bool pinned) {
  std::vector<std::string> words = {"install", "--prefix", std::string(folder)};
  if (asDevDependencies) words.emplace_back("--save-dev");
  if (pinned) words.emplace_back("--save-exact");
  for (std::string_view package : packages) words.push_back(pinned ? pinnedSpec(package) : std::string(package));
  return words;
}
