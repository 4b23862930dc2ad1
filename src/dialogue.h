#pragma once
/// The questions of the dialogue and the project-name rules.
///
/// Each question repeats until its answer is accepted. When an answer is
/// rejected and standard input has ended, no later answer can come: the
/// question's rejected message is written once, then "Keine weitere
/// Eingabe. Abbruch.", and the program ends with status 1 before it has run
/// a command or written a file.

#include <string>
#include <string_view>

#include "console.h"

/// Accepts one or more characters, each "a" to "z", "0" to "9" or "-".
bool isValidProjectName(std::string_view projectName);

/// Lower-cases, turns each run of other characters than "a" to "z", "0" to
/// "9" and "-" into one "-", shortens runs of "-" to one and strips "-" at
/// both ends.
std::string sanitizeDirName(std::string_view dirName);

/// Writes `message`; ends the program as described above when the input
/// has ended.
void rejectAnswer(const LineReader& reader, std::string_view message);

/// The main menu: "a", "b" or "c".
std::string askMenuOption(LineReader& reader);

/// The project name, exactly as typed; a name that sanitises to nothing
/// (hyphens only) is rejected too.
std::string askProjectName(LineReader& reader);

/// The server framework: "express" or "fastify".
std::string askServerChoice(LineReader& reader);
