// The state file's reader over any bytes: a project's .projektstart.json may
// have been edited by hand, merged by a version control system or cut short.
//
// Reading either fails with a text, or gives a state whose paths are clean
// and inside the project, and which the writer puts into bytes that read
// back to the same state and write the same bytes again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "state.h"

namespace {

// A path an update may write: relative, without empty, "." or ".." parts,
// and nothing in it that a terminal obeys.
bool insideTheProject(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  for (const char c : path) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  }
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  ProjectState state;
  if (auto failure = readStateText(input, state)) {
    fuzz::check(!failure->empty(), "a refused state without a text");
    return 0;
  }
  for (const auto& [path, file] : state.Files) {
    fuzz::check(insideTheProject(path), "a state path outside the project", path);
  }
  fuzz::check(isProgramVersion(state.Version), "a state of a version that is none", state.Version);
  const std::string written = stateText(state);
  ProjectState again;
  if (auto failure = readStateText(written, again)) fuzz::finding("a written state does not read back", *failure);
  fuzz::check(stateText(again) == written, "a written state reads back to another state", written);
  fuzz::check(again.Files.size() == state.Files.size(), "a written state lost files", written);
  for (const auto& [path, file] : state.Files) {
    auto found = again.Files.find(path);
    fuzz::check(found != again.Files.end() && found->second.Text == file.Text, "a file's bytes changed", path);
  }
  return 0;
}
