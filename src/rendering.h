#pragma once
/// The program's own files as its generators write them, in memory.
///
/// renderSteps takes a generator's steps with a third implementation of the
/// step interface (beside the planner and the doer): it runs nothing and
/// writes nothing, and keeps what each write would put at its path, the
/// template rendered exactly as the writers render it, and for a manifest
/// edit the entry and value it sets. So an update compares the files on
/// disk with the very texts that the same generator code writes, and a run
/// records what it wrote from the same code.
///
/// The files are those of a run that went well: every command succeeds and
/// every condition holds (create-react-app or create-vite made the app) but
/// those the run found untaken (its state keeps them), whatever the project
/// folder holds now, and a failure that a run reports on its way leaves
/// nothing out; a write "where missing" is rendered
/// whatever is at its path, since the update decides what happens there.
/// Paths below `root` are kept relative to it, cleaned.
///
/// takeAndRecordSteps wraps the doer of a run: every step is taken by it, and
/// what it did write is noted, so that the run can leave the state file
/// (state.h) behind with the bytes of each file it wrote.

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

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

/// The texts of conditions, as the plan words them.
using ConditionTexts = std::set<std::string, std::less<>>;

/// What `generator` writes, in the order of its writes, leaving out the
/// steps whose condition is one of `untaken`; a path written twice keeps
/// its place and takes the later text, and a manifest gathers the entries
/// of all its edits. A template that does not render is `failure`.
std::vector<RenderedFile> renderSteps(const std::function<void(Steps&)>& generator, std::string_view root,
                                      Failure& failure, const ConditionTexts& untaken = {});

/// Takes `generator`'s steps with `doer` (as doSteps hands it over) and
/// gives back what the doer wrote: each file written whole or where it was
/// missing that holds the rendered bytes afterwards (the doer may have left
/// a write undone), and each manifest edited, with its entries and the
/// bytes it holds afterwards. `untaken` gets the conditions that did not
/// hold on the way.
std::vector<RenderedFile> takeAndRecordSteps(const std::function<void(Steps&)>& generator, Steps& doer,
                                             std::string_view root, ConditionTexts& untaken);
