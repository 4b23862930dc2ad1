#pragma once
/// The command that adopts a project without a state file, with the answers
/// of its run as far as its files tell them, each answer of the kind as its
/// row of the answers table (answers.h) says: the kind by its folders, the
/// name by the Compose file's container, the server by the backend's
/// import, the frontend tool by its configuration, the ports by the lines
/// that the program wrote them into. What the files do not tell stands as
/// its row's placeholder (NAME, SERVER, PORT), so that every answer is
/// named; the adoption itself shows every file that differs from what those
/// answers write, so a wrong reading is seen before anything is written.

#include <optional>
#include <string>

/// The nearest folder above the working directory that holds a
/// .projektstart.json, as a relative path ("..", "../.."), if any: update
/// run in a project's subfolder belongs there.
std::optional<std::string> enclosingProject();

/// "projektstart update --adopt --kind …" for the project in the working
/// directory, without a line feed.
std::string adoptionCommand();
