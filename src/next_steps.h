#pragma once
/// What a run with answer options ends with: a short block of the commands
/// that start what was made, for its kind, name and ports (both servers are
/// started alike).
///
/// Each command is typed as it stands in the project root, in a shell of
/// its own; a server runs in the foreground until it is stopped. Each line
/// is a whole shell command: what it is for follows as a comment, so the
/// line can be copied as it is. The commands are those a generated project
/// is proven with: the backend in development (nodemon, which the run
/// installed, restarting it on every change), the medium frontend's
/// development server, the image built and started on the loopback address,
/// the external network that the Compose file joins and Compose itself, and
/// the editor; for the React Native app its Metro server and the editor.

#include <string>
#include <vector>

#include "config.h"
#include "dialogue.h"

/// One command of the block and what it starts.
struct NextStep {
  std::string Command;
  std::string Purpose;
};

/// The commands for a project of `kind` made with `config`, in the order a
/// user takes them.
std::vector<NextStep> nextSteps(ProjectKind kind, const Config& config);

/// The block as printed: an empty line, a heading, then each command
/// indented by two spaces, its purpose as a comment in one column.
std::string nextStepsText(ProjectKind kind, const Config& config);
