#pragma once
/// Which steps of a list (steps.h) form chains that may run side by side.
///
/// A step belongs to the chain of the steps it comes after (After, and the
/// step its When reads), where they are all of one chain; a step that comes
/// after none begins a chain of its own, and one that comes after steps of
/// two or more chains belongs to none: it joins them, and so does every
/// step after it that comes after such a join. Only a chain that runs a
/// command counts (a lone file needs no company); those are numbered in the
/// order of their first step.
///
/// A run (doer.h) takes the steps of one chain in the order of the list, the
/// chains side by side; a step of no chain comes after every step before it.
/// Files, folders, edits and messages come in the order of the list all the
/// same, each once the steps it needs have run, so that what is written
/// and said stays in the order of a run that takes one step at a time.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "steps.h"

struct Chains {
  /// By the step's place from `from` on: its chain's number, or none.
  std::vector<std::optional<std::size_t>> Of;
  std::size_t Count = 0;  // chains that run a command
};

/// The chains of `steps` from `from` up to `until`; a step before `from`
/// counts as done.
Chains chainsOf(std::span<const Step> steps, std::size_t from, std::size_t until);

/// Whether a step of `kind` writes or says something, and so keeps to the
/// order of the list among all such steps.
bool keepsListOrder(StepKind kind);

/// The letter a plan shows for chain `number`: A, B, ...
std::string chainLetter(std::size_t number);
