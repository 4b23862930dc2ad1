/*
 * TestDir owns a real folder for the length of a scope, and a test joins names to it with
 * operator/ and hands the resulting paths to the free functions below.
 */
#pragma once
// A fresh temporary folder for one test, removed with its content at the end,
// and small ways to look at the files a test made.

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

struct TestDir {
  std::string path;
  TestDir() {
    // mkdtemp fills in the six X's in place, so the string must be writable and afterwards holds
    // the real name.
    std::string pattern = (std::filesystem::temp_directory_path() / "projektstart-unit-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~TestDir() {
    std::error_code ignored;
    for (auto it = std::filesystem::recursive_directory_iterator(path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      // Without owner rights a folder could not be emptied. Links are skipped because permissions
      // would follow them out of the tree.
      if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
      }
    }
    std::filesystem::remove_all(path, ignored);
  }
  TestDir(const TestDir&) = delete;
  TestDir& operator=(const TestDir&) = delete;
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

inline std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline mode_t modeOf(const std::string& path) {
  // Zeroed, so a path that stat cannot reach gives mode 0.
  struct stat status {};
  ::stat(path.c_str(), &status);
  return status.st_mode & 07777;
}

inline std::size_t entriesIn(const std::string& dir) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++count;
  return count;
}
