#pragma once
/// Runs one external program for a generator and waits for its end.
///
/// The program is looked up in the directories of PATH, in their order, and
/// started without a shell: each argument reaches it as one word. It reads
/// the null device, writes straight into the program's own standard output
/// and standard error, and inherits the working directory, environment and
/// process group, but no other open file. Nothing is printed on success;
/// any failure (not found, found only relative to the current directory,
/// not startable, a non-zero exit, a signal) is reported with one German
/// line on standard output after the child's own output, and the caller
/// goes on. It gets the failure's text, or nothing when the command
/// succeeded, for steps that only make sense after it and for the account
/// of a run's failures at its end. A stop signal to the program meanwhile is passed on
/// to the child, unless the terminal gave the child its own (see signals.h).
/// Control characters in the failure text are shown escaped.
///
/// A child may be given a working directory of its own (below the program's,
/// which never changes), for tools that ignore where they are told to work,
/// and may be started without some variables of the program's environment
/// (`withoutVariables`, each a name), for a tool that such a variable would
/// send elsewhere (git, see git.h); it inherits every other one.

#include <sys/types.h>

#include <csignal>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "stopping.h"

Failure execCommand(std::string_view name, const std::vector<std::string>& arg, const std::string& directory = "",
                    std::span<const std::string_view> withoutVariables = {});

/// Runs a program as execCommand does, but for a question whose answer is
/// its exit status alone: its standard output and standard error go to the
/// null device, and nothing is printed. The failure text (as execCommand
/// would print it), or nothing when it ended with status 0.
Failure askCommand(std::string_view name, const std::vector<std::string>& arg, const std::string& directory = "",
                   std::span<const std::string_view> withoutVariables = {});

/// The search-path lookup on its own: the path of the program to start, or
/// the failure text. `searchPath` is the value of PATH.
Failure lookPath(std::string_view name, std::string_view searchPath, std::string& path);

/// The start on its own, for a caller that watches the child itself
/// (child_group.h): the program is looked up and started as execCommand
/// starts it, with `output` for both its standard output and its standard
/// error, and `mask` as its signal mask. The caller holds the stop signals
/// back meanwhile, notes the child (signals.h) and reaps it. The failure
/// text when it could not be started.
Failure startCommand(std::string_view name, const std::vector<std::string>& arg, const std::string& directory,
                     std::span<const std::string_view> withoutVariables, int output, const sigset_t& mask,
                     pid_t& child);

/// The failure text of a child's end by its wait status, as execCommand
/// gives it: nothing for status 0, "exit status N", "signal: NAME".
Failure endFailure(int status);
