#pragma once
/// `projektstart update`: keeps a project that the program made current
/// with the program's templates of today.
///
/// It reads the state file (state.h), renders the current templates from
/// the recorded answers in memory with the generators' own steps
/// (rendering.h), decides per file (update_decision.h), shows the outcome, and
/// writes only what the decisions call for, through the guarded writers:
/// a changed file is replaced whole by a temporary file and a rename where
/// that is safe, a new one is created where nothing is. The state file is
/// written last, and only when every file was written, so that an update
/// that fails or is interrupted leaves the old state and can simply be run
/// again. A state written by a newer program is refused.
///
///  --dry-run  shows each file's outcome and a unified diff, writes nothing;
///  --check    shows the outcomes and ends with ExitUpdateAvailable when the
///             update would change a file, for CI;
///  --yes      writes without asking; on a terminal without it, the outcomes
///             and diffs are shown and the update asks first; with neither,
///             it writes nothing;
///  --strict   stops at the first file that cannot be written, status 3;
///  --adopt    for a project without a state file: takes the answers as a
///             run does (options, questions), records what the program
///             writes now as the base, creates what is missing, keeps every
///             file that differs unless it is replaced one by one on a
///             terminal or all with --overwrite, and writes the state file.
/// A merge that leaves conflicts, or a file that still holds conflict
/// markers, ends with ExitStopped after the conflicted files are listed;
/// --check ends so too while markers are left and no update is owed.
///
/// The project may come from someone else's repository, so its state and
/// its links are untrusted: a path reached through a symbolic link, in any
/// component, is neither read, written, created nor removed, and a path no
/// longer written is removed only where the program's templates write it
/// (never in .git/, never the state file itself). Such a path is named as
/// refused and the update ends with ExitStopped. What the update reports
/// must arrive: where its first lines cannot be written it changes nothing,
/// and any line it cannot write ends it with ExitOutputFailed.

#include <functional>
#include <vector>

#include "console.h"
#include "dialogue.h"
#include "rendering.h"
#include "steps.h"
#include "stopping.h"
#include "update_decision.h"

struct UpdateRequest {
  bool Terminal = false;  // standard input is a terminal
  bool Yes = false;
  bool DryRun = false;
  bool Check = false;
  bool Adopt = false;
  bool Overwrite = false;
  bool Strict = false;
  Answers Given = {};  // with --adopt
};

/// The steps of the project `choice` describes, as a run takes them.
using ProjectSteps = std::function<std::vector<Step>(const Choice&)>;

/// Runs the update in the working directory and gives the exit status.
/// `afterEachFile` is called after each file the update has written or
/// removed.
int runUpdate(LineReader& reader, const UpdateRequest& request, const ProjectSteps& project,
              const std::function<void()>& afterEachFile = {});
