#pragma once
/// The program's own files as a list of steps (steps.h) writes them, in
/// memory: what each write puts at its path, the template rendered exactly
/// as the writers render it, and for a manifest edit the entry and value it
/// sets. So an update compares the files on disk with the very texts that
/// the same steps write, and a run records what it wrote from the same list.
///
/// renderSteps gives the files of a run that went well: every command
/// succeeds, every question takes the plan's answer and every condition
/// holds (create-react-app or create-vite made the app) but those the run
/// found untaken (its state keeps them), whatever the project folder holds
/// now, and a failure that a run reports on its way leaves nothing out; a
/// write "where missing" is rendered whatever is at its path, since the
/// update decides what happens there.
///
/// writtenFiles gives what a run of the list did write, from the doer's
/// outcome (doer.h), so that the run can leave the state file (state.h)
/// behind with the bytes of each file it wrote.
///
/// Paths below `root` are kept relative to it, cleaned.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doer.h"
#include "steps.h"
#include "stopping.h"

/// What the program writes now at one path, relative to the project root.
struct RenderedFile {
  std::string Path = {};
  std::string Text = {};  // the whole file; unused for a manifest
  // A manifest edited by key: the entries set, by JSON pointer, with their
  // values. The file itself is the package tools'.
  std::optional<nlohmann::json> Entries = {};
};

/// What `steps` write, in the order of their writes, leaving out the steps
/// whose condition is one of `untaken`; a path written twice keeps its
/// place and takes the later text, and a manifest gathers the entries of
/// all its edits. A template that does not render is `failure`.
std::vector<RenderedFile> renderSteps(const std::vector<Step>& steps, std::string_view root, Failure& failure,
                                      const ConditionTexts& untaken = {});

/// What the run `run` of `steps` wrote: each file written whole or where it
/// was missing that holds the rendered bytes afterwards (the doer may have
/// left a write undone), and each manifest edited, with its entries and the
/// bytes it holds afterwards.
std::vector<RenderedFile> writtenFiles(const std::vector<Step>& steps, const RunOutcome& run, std::string_view root);
