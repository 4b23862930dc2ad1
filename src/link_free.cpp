#include "link_free.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

Failure linkOnTheWay(std::string_view path) {
  std::string prefix;
  for (std::size_t start = 0; start < path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (!prefix.empty()) prefix += '/';
    prefix.append(path.substr(start, end - start));
    start = end + 1;
    struct stat status {};
    if (::lstat(prefix.c_str(), &status) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
      return "lstat " + prefix + ": " + std::strerror(errno);
    }
    if (S_ISLNK(status.st_mode)) {
      if (prefix.size() == path.size()) return path.empty() ? std::string() : prefix + " ist ein symbolischer Link";
      return "führt über den symbolischen Link " + prefix;
    }
  }
  return std::nullopt;
}

Failure notTheProjectsAlone(std::string_view path) {
  if (auto link = linkOnTheWay(path)) return link;
  struct stat status {};
  const std::string name(path);
  if (::lstat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink > 1) {
    return name + " hat weitere harte Links, die aus dem Projekt führen können";
  }
  return std::nullopt;
}
