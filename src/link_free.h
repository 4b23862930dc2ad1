#pragma once
/// Paths of a project that may come from someone else's repository: the
/// update writes, creates and removes only where no link leads elsewhere,
/// as git does with a clone's paths.
///
/// Each component of the path, from the project folder down to the name
/// itself, is looked at without following it (lstat), so a link anywhere on
/// the way, also one that leads nowhere yet, is found before anything is
/// read, written or removed there. The update looks again right before
/// each write, so what the project holds when the update starts decides,
/// not what it held when the update was planned.

#include <string>
#include <string_view>

#include "failure.h"

/// Why `path`, relative to the working directory, is reached through a
/// symbolic link, naming the link; nothing when no component of it is one
/// (a missing component ends the walk: nothing below it can be a link).
Failure linkOnTheWay(std::string_view path);

/// As linkOnTheWay, and also why the file at `path` is not the project's
/// alone: a regular file with further hard links, whose other names may lie
/// outside the project, and which an update in place would change there
/// too.
Failure notTheProjectsAlone(std::string_view path);
