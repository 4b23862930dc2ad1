#include "chains.h"

#include <algorithm>
#include <set>

namespace {

// A chain as the list is read: begun by a step that comes after none.
constexpr std::size_t kJoined = static_cast<std::size_t>(-1);

}  // namespace

Chains chainsOf(std::span<const Step> steps, std::size_t from, std::size_t until) {
  until = std::min(until, steps.size());
  std::vector<std::size_t> begun(until > from ? until - from : 0, kJoined);
  std::vector<bool> runsCommand;
  for (std::size_t i = from; i < until; ++i) {
    const Step& step = steps[i];
    std::set<std::size_t> seen;
    bool joined = false;
    const auto look = [&](std::size_t before) {
      if (before < from || before >= i) return;
      if (begun[before - from] == kJoined) {
        joined = true;
      } else {
        seen.insert(begun[before - from]);
      }
    };
    for (std::size_t before : step.After) look(before);
    if (step.If.Reads) look(*step.If.Reads);
    std::size_t& chain = begun[i - from];
    if (joined || seen.size() > 1) {
      chain = kJoined;
    } else if (seen.empty()) {
      chain = runsCommand.size();
      runsCommand.push_back(false);
    } else {
      chain = *seen.begin();
    }
    if (chain != kJoined && step.Kind == StepKind::RunCommand) runsCommand[chain] = true;
  }
  Chains chains;
  std::vector<std::optional<std::size_t>> numbered(runsCommand.size());
  for (const std::size_t chain : begun) {
    if (chain == kJoined || !runsCommand[chain]) {
      chains.Of.emplace_back();
      continue;
    }
    if (!numbered[chain]) numbered[chain] = chains.Count++;
    chains.Of.push_back(numbered[chain]);
  }
  return chains;
}

bool keepsListOrder(StepKind kind) {
  return kind == StepKind::Say || kind == StepKind::SayDone || kind == StepKind::MakeFolder ||
         kind == StepKind::WriteFile || kind == StepKind::EditManifest;
}

std::string chainLetter(std::size_t number) {
  std::string letter;
  do {
    letter.insert(letter.begin(), static_cast<char>('A' + number % 26));
    number /= 26;
  } while (number-- > 0);
  return letter;
}
