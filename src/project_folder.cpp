#include "project_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "disk.h"

namespace {

std::string reason(const std::string& name) { return name + ": " + std::strerror(errno); }

}  // namespace

ProjectFolder::~ProjectFolder() {
  if (!stand.empty()) ::rmdir(stand.c_str());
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
  } else if (missing) {
    if (::mkdir(name.c_str(), 0755) != 0) return reason(name);
  }
  if (::chdir(into.c_str()) != 0) return reason(name);
  return std::nullopt;
}
