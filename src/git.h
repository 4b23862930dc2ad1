#pragma once
/// Version control for a finished project (--git): its folder becomes a Git
/// repository whose first commit holds what the run made.
///
/// The first commit holds what the run wrote and what its tools laid down,
/// and never anything that was there before the run: the user's own files
/// beside or inside the project's folders stay out of it, and so does a file
/// that the run replaced or edited. A tool's folder that the run lets it lay
/// down goes in whole, as the tool laid it down; one that was there before is
/// the user's, of which only what appears in it during the run goes in. A
/// folder that is a Git repository of its own stays out whole. The commit
/// goes through the project's own ignore lists, so the installed packages
/// stay out. A repository that is there already is never touched:
/// a folder inside a Git work tree gets no repository of its own, nothing is
/// added or committed there, and one line says so. Without a Git identity
/// (git knows no author name or e-mail) the repository is made and the files
/// are staged, and one line says how to set the identity and commit. Without
/// git on PATH one line says so, and the project stays as it is. Every other
/// outcome but the commit counts as a failed step of the run (--strict); the
/// folder inside a work tree does not, since the project is under version
/// control there.
///
/// The repository's steps are a list (steps.h) of their own, so the plan
/// shows the three commands with their conditions, and each question is a
/// step whose answer the steps after it read. git is run through execCommand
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
  std::vector<std::string> Paths;  // relative to Folder, to add with what is in them; "." for all of Folder
  std::vector<std::string> Kept;   // relative to Folder, below Paths: there before the run, kept out
};

/// The repository of the project that `plan` lays down below `root` (the
/// working directory), worked out before the run from what is there then,
/// as status queries that follow no symbolic link see it. In the root: of
/// each path that the plan makes, writes or lets a tool lay down (a tool's
/// folder, the package.json that npm writes), its top-level entry, in the
/// plan's order, unless that entry was there and is not a folder. Every
/// folder on the way to such a path that was there before has what it held
/// then kept out, but for the folders on the way; a folder on the way that
/// is a repository of its own, or that cannot be listed, is kept out whole.
/// Where the plan lays down nothing but one tool's folder (the React Native
/// app), the project is that folder, and the repository goes there and
/// takes all of it; where that folder was there before, it takes nothing.
Repository repositoryFor(const std::vector<PlannedStep>& plan, std::string_view root);

/// The message of the first commit: the program and its `version`.
std::string firstCommitMessage(std::string_view version);

/// Makes `repository` a Git repository with its first commit, as above:
/// "git init -q", "git add --" with the paths and each kept one as
/// ":(exclude,literal)<path>", "git commit -q -m <message>". Of
/// `repository.Paths` the commit takes those that are there by then; with
/// none of them (none there, or no path at all) no repository is made, and
/// one line says so, as a failed step.
std::vector<Step> makeRepository(const Repository& repository, std::string_view version);
