#pragma once
/// The replace guard: before its first command a run knows, from the dry
/// run of its own steps, every file that is there and that it would replace
/// whole, and every folder that a tool would lay down itself and that is
/// there already. The guard is for runs with at least one answer option or
/// --yes; a run without them replaces, as the dialogue always has, on a
/// terminal too. Where there is any such file or folder:
///  - with an answer option on a terminal (standard input is one) and no
///    --yes, the list is shown and only "j" goes on;
///  - with --yes, or with an answer option while standard input is no
///    terminal, the list goes to standard error and the run stops;
///  - --overwrite goes on in every case.
/// A run that does not go on has run and written nothing.

#include <string>
#include <vector>

#include "console.h"

struct GuardSetting {
  bool Terminal = false;      // standard input is a terminal
  bool Yes = false;           // --yes
  bool AnswersGiven = false;  // an answer came as an option
  bool Overwrite = false;     // --overwrite
};

/// The list of what is there, one line each after a heading.
std::string thereAlready(const std::vector<std::string>& there);

/// True when the run may replace `there`. Reads the answer from `reader`
/// when it asks; writes why it stops when it does not go on.
bool mayReplace(LineReader& reader, const std::vector<std::string>& there, const GuardSetting& setting);
