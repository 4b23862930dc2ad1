#pragma once
/// What a run with answer options ends with: a short block of the commands
/// that start what was made, for its kind, name and ports (both servers are
/// started alike), each only where what it needs is there; and where a step
/// failed, last, the account of the failed steps.
///
/// Each command is typed as it stands in the project root, in a shell of
/// its own; a server runs in the foreground until it is stopped. Each line
/// is a whole shell command: what it is for follows as a comment, so the
/// line can be copied as it is. The commands are those a generated project
/// is proven with: the backend in development (nodemon, which the run
/// installed, restarting it on every change, as the backend's "dev" script
/// runs it), the medium frontend's development server (its "dev" script),
/// the image built and started on the loopback address,
/// the external network that the Compose file joins and Compose itself, and
/// the editor; for the React Native app its Metro server and the editor.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "answers.h"
#include "config.h"
#include "doer.h"

/// One command of the block and what it starts.
struct NextStep {
  std::string Command;
  std::string Purpose;
  std::vector<std::string> Needs = {};  // the paths, relative to the project root, without which it cannot start
};

/// The commands for a project of `kind` made with `config`, in the order a
/// user takes them.
std::vector<NextStep> nextSteps(ProjectKind kind, const Config& config);

/// Whether a path relative to the project root is there.
using IsThere = std::function<bool(const std::string& path)>;

/// The block as printed: an empty line, a heading, then each command whose
/// Needs `isThere` all finds (every one without `isThere`) indented by two
/// spaces, its purpose as a comment in one column. Nothing where no command
/// is left. A project laid down in a `folder` of its own (projektstart NAME)
/// begins with the cd into it.
std::string nextStepsText(ProjectKind kind, const Config& config, const IsThere& isThere = {},
                          std::string_view folder = {});

/// The account of `failures` as printed: an empty line, a heading, then each
/// failed step, indented by two spaces, in quotation marks, and what went
/// wrong. Nothing where none failed.
std::string failedStepsText(std::span<const FailedStep> failures);
