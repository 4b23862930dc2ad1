#pragma once
/// Version control for a finished project (--git): its folder becomes a Git
/// repository whose first commit holds what the run made.
///
/// The commit goes through the project's own ignore lists, so the installed
/// packages stay out. A repository that is there already is never touched:
/// a folder inside a Git work tree gets no repository of its own, nothing is
/// added or committed there, and one line says so. Without a Git identity
/// (git knows no author name or e-mail) the repository is made and the files
/// are staged, and one line says how to set the identity and commit. Without
/// git on PATH one line says so, and the project stays as it is. Every other
/// outcome but the commit counts as a failed step of the run (--strict); the
/// folder inside a work tree does not, since the project is under version
/// control there.
///
/// Every step is taken through `steps` (steps.h), so the plan shows the
/// three commands with their conditions. git is run through execCommand
/// (exec.h): found through PATH, without a shell, with the user's
/// environment and so the user's Git configuration and hooks, which are read
/// as git always reads them and never written. Only the variables that would
/// point git at another repository, index or object store (GIT_DIR,
/// GIT_WORK_TREE, GIT_INDEX_FILE, GIT_OBJECT_DIRECTORY,
/// GIT_ALTERNATE_OBJECT_DIRECTORIES, GIT_COMMON_DIR, GIT_NAMESPACE) are left
/// out: every command works on the repository in the project's folder. A
/// question (is git there, is this a work tree, who is the author) goes
/// through askCommand, with the same environment: its answer is git's exit
/// status, its output goes to the null device.

#include <string>
#include <string_view>
#include <vector>

#include "planner.h"
#include "steps.h"

/// Where the repository goes and what its first commit takes.
struct Repository {
  std::string Folder;              // below the project root; empty for the root itself
  std::vector<std::string> Paths;  // relative to Folder; empty for all of it
};

/// The repository of the project that `plan` lays down below `root`: the
/// root, with the top-level entries the plan makes, writes or lets a tool
/// make, in the plan's order. Where the plan lays down nothing but one
/// tool's folder (the React Native app), the project is that folder, the
/// repository goes there and takes all of it.
Repository repositoryFor(const std::vector<PlannedStep>& plan, std::string_view root);

/// The message of the first commit: the program and its `version`.
std::string firstCommitMessage(std::string_view version);

/// Makes `repository` a Git repository with its first commit, as above. Of
/// `repository.Paths` the commit takes those that are there by then.
void makeRepository(Steps& steps, const Repository& repository, std::string_view version);
