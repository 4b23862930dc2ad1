#pragma once
/// Paths: their text, folded and joined without asking the file system, and
/// the queries of what a path names. The queries follow symbolic links as an
/// ordinary open would, and none of them opens what it looks at, so a FIFO
/// or a device at a path never makes them wait.

#include <string>
#include <string_view>

#include "failure.h"

/// The shortest path naming the same file as `path` by purely lexical
/// processing: no "." components, no doubled separators, ".." folded where
/// it can be. The empty path becomes ".".
std::string cleanPath(std::string_view path);

/// `base` and `name` joined with "/" and cleaned.
std::string joinPath(std::string_view base, std::string_view name);

/// What follows the last "/" of `path`; all of it when there is none.
std::string_view lastElement(std::string_view path);

/// What comes before the last "/" of `path`: "." when there is none, "/"
/// for a name in the root.
std::string_view directoryOf(std::string_view path);

/// True only when a status query of `path`, following symbolic links, fails
/// with "no such file or directory". Every other outcome, success or another
/// failure, counts as present.
bool isMissing(const std::string& path);

/// True when a status query of `path`, following symbolic links, succeeds.
bool pathExists(const std::string& path);

/// Follows `path` through symbolic links to the name of the file itself,
/// which need not exist: a dangling link names the file it would create.
/// Failures (a link that cannot be read, too many links) name `path`.
Failure resolveLinks(const std::string& path, std::string& resolved);

/// The working directory as an absolute path.
Failure currentFolder(std::string& folder);

/// `path` relative to `root` where it lies below it ("<root>/a/b" gives
/// "a/b"), else `path` as it is; by its text alone.
std::string relativeTo(std::string_view path, std::string_view root);
