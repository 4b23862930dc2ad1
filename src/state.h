#pragma once
/// The project's memory: the state file that a run with answer options
/// leaves in the project root, and that `projektstart update` reads to keep
/// the project current with nothing but the project and the program.
///
/// It holds the version of the program that wrote it, the answers the
/// templates were rendered from, and for every file the program wrote or
/// edited its path, the SHA-256 of its bytes and the bytes themselves: the
/// base of a later three-way merge. For a manifest the program edited, the
/// entries it owns are kept too, by JSON pointer, since those are merged by
/// key.
///
/// The file is JSON made for review and version control: members sorted by
/// key at every depth, two-space indentation, a final line end, one member
/// per file under "files", keyed by its path; a text that is valid UTF-8 is
/// kept as an array of its lines, each with its own line end, so that a
/// changed template shows as changed lines in a diff of the state file too.
/// Bytes that are not valid UTF-8 are kept as one base64 text instead. The
/// reader checks every file's hash against its bytes, so a state file that
/// a hand edit or a merge damaged is refused rather than trusted as a base,
/// and takes only paths inside the project, cleaned, since an update writes
/// and removes there (the state may come with a project from elsewhere).

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "dialogue.h"
#include "fail.h"

/// The name of the state file in the project root.
inline constexpr std::string_view kStateFileName = ".projektstart.json";

/// What the program last wrote at one path.
struct RecordedFile {
  std::string Text = {};  // the exact bytes
  // For a manifest the program edits by key: the entries it set, by JSON
  // pointer ("/proxy", "/scripts/start"), with the values it set.
  std::optional<nlohmann::json> Entries = {};
};

struct ProjectState {
  std::string Version = {};                                     // of the program that wrote the state
  Choice Answers = {};                                          // the kind and the settings the templates saw
  std::map<std::string, RecordedFile, std::less<>> Files = {};  // by path below the project root
};

/// The state file's bytes for `state`.
std::string stateText(const ProjectState& state);

/// Reads a state file's bytes. `state.Version` is filled first, so that a
/// caller can tell a state of a newer program apart from a damaged one; the
/// failure names what is wrong.
Failure readStateText(std::string_view text, ProjectState& state);

/// Compares two versions of the form "1.2.3" number by number (a missing
/// number counts as 0): negative when `a` is older than `b`, 0 when equal,
/// positive when newer. A part that is not a number compares as text.
int compareVersions(std::string_view a, std::string_view b);
