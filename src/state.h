#pragma once
/// The project's memory: the state file that a run with answer options
/// leaves in the project root, and that `projektstart update` reads to keep
/// the project current with nothing but the project and the program.
///
/// It holds the version of the program that wrote it, the answers the
/// templates were rendered from (those that the kind takes, each under its
/// key in the answers table, answers.h), and for every file the program
/// wrote or edited its path, the SHA-256 of its bytes and the bytes
/// themselves: the base of a later three-way merge. For a manifest the program edited, the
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
/// and takes only clean paths inside the project, since an update writes
/// and removes there: the state may come with a project from elsewhere, so
/// it is untrusted input. A key that is not a clean relative path (empty,
/// ".", ".." or empty parts, a leading "/", a control character), a key
/// twice in one object, nesting deeper than kMaxJsonDepth, a version that
/// is not numbers and dots, or answers that the options would refuse (a
/// port outside 1 to 65535, one port for two services) refuse the whole
/// state.

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "answers.h"
#include "rendering.h"
#include "stopping.h"

/// The name of the state file in the project root.
inline constexpr std::string_view kStateFileName = ".projektstart.json";

/// A merge that left conflict markers in a file: it is owed until the user
/// has resolved them. The file's record keeps the base it was merged from.
struct OwedMerge {
  std::string To = {};           // the text merged in, which the resolved file is based on
  std::string YoursSha256 = {};  // the file as the user had it before the merge
};

/// What the program last wrote at one path.
struct RecordedFile {
  std::string Text = {};  // the exact bytes
  // For a manifest the program edits by key: the entries it set, by JSON
  // pointer ("/proxy", "/scripts/start"), with the values it set.
  std::optional<nlohmann::json> Entries = {};
  std::optional<OwedMerge> Merge = {};
};

struct ProjectState {
  std::string Version = {};                                     // of the program that wrote the state
  Choice Chosen = {};                                           // the kind and the settings the templates saw
  std::map<std::string, RecordedFile, std::less<>> Files = {};  // by path below the project root
  // The conditions of the run's steps that did not hold (the plan's words,
  // such as "create-vite die App gemacht hat"): an update leaves out what
  // the run left out.
  std::set<std::string, std::less<>> Untaken = {};
};

/// The state file's bytes for `state`.
std::string stateText(const ProjectState& state);

/// Reads a state file's bytes. `state.Version` is filled first, so that a
/// caller can tell a state of a newer program apart from a damaged one; the
/// failure names what is wrong.
Failure readStateText(std::string_view text, ProjectState& state);

/// True when `version` is as the program writes its own: numbers joined
/// by dots ("1.2.3").
bool isProgramVersion(std::string_view version);

/// Compares two versions of the form "1.2.3" number by number (a missing
/// number counts as 0): negative when `a` is older than `b`, 0 when equal,
/// positive when newer. A part that is not a number compares as text.
int compareVersions(std::string_view a, std::string_view b);

/// Writes `state` as the state file in the working directory, where it
/// does not hold that already; never through a symbolic link.
Failure writeStateFile(const ProjectState& state);

/// Writes the state of a run in the working directory: the answers and the
/// files `written` and the conditions `untaken` (writtenFiles, rendering.h). Where an earlier state of the same
/// answers is there, its records of the files the run left alone (those
/// written only where missing) are kept.
Failure writeRunState(const Choice& choice, const std::vector<RenderedFile>& written, const ConditionTexts& untaken);
