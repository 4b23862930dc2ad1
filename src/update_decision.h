#pragma once
/// What an update does with each file, decided from three versions of it
/// and touching nothing: what the program last wrote there (the state,
/// state.h), what is there now, and what the program writes now (the
/// current templates rendered from the recorded answers).
///
/// For a file the program writes whole or where missing:
///   on disk as written now                -> current, nothing to do
///   unchanged since written               -> replaced by the new text
///   changed by the user only              -> kept
///   changed by both                       -> three-way merge (merge.h):
///                                            merged, or conflicts marked
///   still holding conflict markers        -> left for the user to resolve
///   deleted by the user                   -> left deleted, and named
///   new in this version, nothing there    -> created
///   new in this version, a file there     -> kept, not recorded (it is the
///                                            user's), unless equal
///   no longer written, unchanged          -> removed
///   no longer written, changed            -> kept, no longer recorded
/// A manifest whose entries the program owns (the frontend's package.json)
/// is merged by key instead: each owned entry takes the new value where the
/// user left it as written, keeps the user's value where only the user
/// changed it, and is a conflict, reported and left as the user has it,
/// where both changed it. The rest of the manifest is the user's and the
/// package tools'.
///
/// A merge that leaves conflicts is owed until they are resolved: the record
/// keeps the base it was merged from, the text merged in and the hash of the
/// file as the user had it. A file still holding conflict markers is never
/// merged again and its record stays; once the markers are gone the text
/// merged in is the file's base, and a file put back to the user's bytes of
/// before the merge is offered the merge again. (Markers of an update that
/// was interrupted before it wrote the state, naming the text written now,
/// owe that merge too.)
///
/// A path that the update must not touch is refused, named, and nothing is
/// written there: one reached through a symbolic link or outside the
/// project (the caller tells, DiskFile::Kind::Refused), and a path no longer
/// written that the program's templates never wrote, which is never
/// removed. A refused path keeps its old record where it is written now.
///
/// Adopting a project that has no state file records what the program
/// writes now as the base: a file equal to it as current, any other as
/// changed by the user, which the caller keeps or replaces.

#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "rendering.h"
#include "state.h"

/// A path as it is on disk.
struct DiskFile {
  enum class Kind {
    Missing,
    Present,
    Unreadable,
    Refused,  // not to be read, written or removed: a link on the way
  };
  Kind State = Kind::Missing;
  std::string Bytes = {};    // when present
  std::string Failure = {};  // when unreadable or refused: why
};

/// The files on disk by path; a path that is not in it counts as missing.
using DiskFiles = std::map<std::string, DiskFile, std::less<>>;

enum class Outcome {
  Current,     // as the program writes it now
  Replaced,    // unchanged since written: the new text replaces it
  EntriesSet,  // a manifest: owned entries take their new values
  Kept,        // changed by the user only (or, adopting, differs): kept
  Merged,      // changed by both: merged without conflicts
  Conflicted,  // changed by both: merged, conflicts marked (a manifest: reported)
  Unresolved,  // still holds conflict markers: left for the user
  Deleted,     // deleted by the user: left deleted
  Created,     // new in this version: created
  NotOurs,     // new in this version, but the user's file is there: kept
  Removed,     // no longer written and unchanged: removed
  LeftBehind,  // no longer written but changed by the user: kept
  Gone,        // no longer written and already gone
  Differs,     // adopting: differs from what is written now, the user's choice
  Failed,      // cannot be read or decoded
  Refused,     // must not be touched: through a link, or never the program's
};

struct FileDecision {
  std::string Path = {};
  Outcome Result = Outcome::Current;
  std::string Before = {};                // what is on disk now; empty when missing
  std::optional<std::string> Write = {};  // the bytes to write there, if any
  bool Remove = false;                    // the file is removed
  // What the new state keeps for the path; nothing drops it.
  std::optional<RecordedFile> Record = {};
  std::size_t Conflicts = 0;            // conflicts marked in Write, or entries in conflict
  std::vector<std::string> Notes = {};  // asides for the file's line
};

/// The programs that wrote the base and write now, for the merge's labels.
struct UpdateVersions {
  std::string_view Base = {};
  std::string_view Now = {};
};

/// The label of the lines that the merge takes from `text` written now;
/// it names the text by its hash, so that its markers tell later which
/// text was merged in.
std::string theirsLabel(std::string_view now, std::string_view text);

/// The paths that the program's templates write in some version, of which
/// alone an update removes one.
using OwnPaths = std::set<std::string, std::less<>>;

/// The decision for every path that is recorded or written now: first
/// those written now, in their order, then those no longer written.
std::vector<FileDecision> decideUpdate(const std::map<std::string, RecordedFile, std::less<>>& recorded,
                                       const std::vector<RenderedFile>& now, const DiskFiles& disk,
                                       const UpdateVersions& versions, const OwnPaths& own);

/// The decision for every path written now in a project without a state.
std::vector<FileDecision> decideAdoption(const std::vector<RenderedFile>& now, const DiskFiles& disk);

/// The line that says what happens to the file: "  <what>: <path>", with
/// its notes in brackets after the path, and a line feed.
std::string decisionLine(const FileDecision& decision);

/// True when the decision writes or removes anything.
bool changesDisk(const FileDecision& decision);
