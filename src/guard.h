#pragma once
/// The replace guard: before its first command a run knows, from the plan of
/// its own steps (planner.h, alreadyThere), what of the files and folders that are there
/// it would change: each file it would replace whole, each file it would
/// edit (a manifest edit, npm's changes to a package.json), and each folder
/// that a tool would lay down itself, which the tool then does not lay down
/// anew, with the later steps that change what is in it. Only paths that are
/// there are listed. The guard is for runs with at least one answer option or
/// --yes; a run without them replaces what its generator writes, on a
/// terminal too. Where there is any such file or folder:
///  - with an answer option on a terminal (standard input is one) and no
///    --yes, the list is shown and only "j" goes on;
///  - with --yes, or with an answer option while standard input is no
///    terminal, the list goes to standard error and the run stops;
///  - --overwrite goes on in every case.
/// A run that does not go on has run and written nothing.

#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "planner.h"

/// A folder that a tool would lay down itself and that is there already: the
/// tool does not lay it down anew, and the later steps in `LaterChanges`
/// change what is there.
struct ToolFolderThere {
  std::string Folder;                     // relative, with a final "/"
  std::string Tool;                       // the program and its first word
  std::vector<std::string> LaterChanges;  // each step in short: a command up to the folder's word, or a path
};

/// What a run of the plan would change of what is there, each relative to
/// the root, in the plan's order.
struct AlreadyThere {
  std::vector<std::string> Replaced;     // files replaced whole
  std::vector<std::string> Edited;       // files edited: by a manifest edit, or by npm
  std::vector<ToolFolderThere> Folders;  // folders that a tool lays down
  [[nodiscard]] bool empty() const { return Replaced.empty() && Edited.empty() && Folders.empty(); }
};

AlreadyThere alreadyThere(const std::vector<PlannedStep>& plan, std::string_view root);

struct GuardSetting {
  bool Terminal = false;      // standard input is a terminal
  bool Yes = false;           // --yes
  bool AnswersGiven = false;  // an answer came as an option
  bool Overwrite = false;     // --overwrite
};

/// The list of what is there, a heading above each part that has any.
std::string thereAlready(const AlreadyThere& there);

/// True when the run may change what `there` lists. Reads the answer from `reader`
/// when it asks; writes why it stops when it does not go on.
bool mayReplace(LineReader& reader, const AlreadyThere& there, const GuardSetting& setting);
