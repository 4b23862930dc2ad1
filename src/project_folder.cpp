#include "project_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "disk.h"
#include "paths.h"
#include "signals.h"

namespace {

std::string reason(const std::string& name) { return name + ": " + std::strerror(errno); }

}  // namespace

ProjectFolder::~ProjectFolder() {
  forgetMadeFolder();
  if (!stand.empty()) ::rmdir(stand.c_str());
  if (!made.empty()) ::rmdir(made.c_str());
}

void ProjectFolder::keep() {
  forgetMadeFolder();
  made.clear();
}

Failure ProjectFolder::enter(const std::string& name, bool plan) {
  struct stat seen {};
  const bool missing = ::lstat(name.c_str(), &seen) != 0 && errno == ENOENT;
  madeNew = missing;
  std::string into = name;
  if (missing && plan) {
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern = temporary != nullptr && *temporary != '\0' ? temporary : "/tmp";
    pattern += "/projektstart-plan-XXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    if (::mkdtemp(path.data()) == nullptr) return reason(pattern);
    stand = path.data();
    into = stand;
    noteMadeFolder(stand.c_str());
  } else if (missing) {
    std::string here;
    if (auto failure = currentFolder(here)) return name + ": " + *failure;
    if (::mkdir(name.c_str(), 0755) != 0) return reason(name);
    made = joinPath(here, name);
    noteMadeFolder(made.c_str());
  }
  if (::chdir(into.c_str()) != 0) return reason(name);
  return std::nullopt;
}
