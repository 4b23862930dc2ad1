#pragma once
/// The template set of the update's test program (template_set.h), as a
/// change of the generators' lists of steps: the shipped texts with known
/// lines changed, one file the shipped program
/// writes left out (small projects), one it does not write added, and one
/// manifest entry no longer set, as a later version of the program might
/// have them. A project made by the shipped program and updated by this one
/// shows every outcome of an update. The changes keep the projects working
/// (comments, an npm flag, a compiler target, a manifest entry that the
/// development server does not read), so that the real-tool suite can build
/// and start an updated one.
///
/// PROJEKTSTART_TEST_STOP_AFTER=N makes the update stop by SIGTERM after
/// the N-th file it wrote or removed, as a user's Control-C between two
/// files would. PROJEKTSTART_TEST_EDIT_AFTER_FIRST=PATH appends a line to
/// PATH after the first file, as a user saving it in an editor while the
/// update runs would.
///
/// Only the test program includes this, never the shipped one.

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "steps.h"

namespace altered {

// Each pair: a line of the shipped texts, and what this set has instead.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kChangedLines = {{
    {"# Build-Phase\n", "# Build-Phase des Backends\n"},
    {"# Build-Phase des Frontends\n", "# Build-Phase des Frontends mit React\n"},
    {"console.log(`Server läuft auf Port ${Port}`);", "console.log(`Server läuft auf Port ${Port} (bereit)`);"},
    {"console.log(\"Server läuft unter \" + address);",
     "console.log(\"Server läuft unter \" + address + \" (bereit)\");"},
    {R"("command": "npm install",)", R"("command": "npm install --no-fund",)"},
    {"\n.vscode\n.idea\n", "\n.vscode\n.idea\nbackend/dist\n"},
    {R"("target": "es6",)", R"("target": "es2019",)"},
}};

// What this set no longer writes: the small project's test set-up (told
// by its Dockerfile, which comes first). A medium project keeps every file,
// since the real-tool suite builds it: without its react-app-env.d.ts, for
// one, the frontend does not compile.
inline constexpr std::string_view kSmallDockerfileStart = "# Build-Phase\n";
inline constexpr std::string_view kDroppedSmall = "backend/jest.config.js";

// What this set writes in addition.
inline constexpr std::string_view kNewPath = "backend/.nvmrc";
inline constexpr std::string_view kNewText = "22\n";

inline std::string changed(std::string_view text) {
  std::string out(text);
  for (const auto& [from, to] : kChangedLines) {
    for (std::size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size())) {
      out.replace(at, from.size(), to);
    }
  }
  return out;
}

// `steps` without the step at `index`: the steps after it move up one place,
// and one that read it or came after it takes what it read or came after.
inline void drop(std::vector<Step>& steps, std::size_t index) {
  const Step gone = steps[index];
  steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(index));
  const auto moved = [index](std::size_t place) { return place > index ? place - 1 : place; };
  for (Step& step : steps) {
    std::vector<std::size_t> after;
    for (std::size_t place : step.After) {
      if (place == index) {
        after.insert(after.end(), gone.After.begin(), gone.After.end());
      } else {
        after.push_back(moved(place));
      }
    }
    step.After = std::move(after);
    if (step.If.Reads && *step.If.Reads == index) step.If.Reads = gone.If.Reads;
    if (step.If.Reads) step.If.Reads = moved(*step.If.Reads);
  }
}

}  // namespace altered

inline std::vector<Step> withTemplateSet(std::vector<Step> steps) {
  bool small = false;
  for (std::size_t i = 0; i < steps.size();) {
    Step& step = steps[i];
    const bool file = step.Kind == StepKind::WriteFile;
    if (file && step.Mode == WriteMode::kReplaced && step.Text.starts_with(altered::kSmallDockerfileStart)) {
      small = true;
    }
    // The frontend's port comes from its .env.development alone.
    const bool droppedEdit = step.Kind == StepKind::EditManifest && step.Edit.Entry == ManifestEntry::Port;
    const bool droppedFile = file && step.Mode == WriteMode::kWhereMissing && small &&
                             std::string_view(step.Path).ends_with(altered::kDroppedSmall);
    if (droppedEdit || droppedFile) {
      altered::drop(steps, i);
      continue;
    }
    if (file) step.Text = altered::changed(step.Text);
    ++i;
  }
  std::vector<std::size_t> everything(steps.size());
  for (std::size_t i = 0; i < steps.size(); ++i) everything[i] = i;
  add(steps, writeFileWhereMissing(std::string(altered::kNewPath), std::string(altered::kNewText),
                                   "Fehler beim Schreiben: ", everything));
  return steps;
}
inline void afterUpdateFile() {
  static long written = 0;
  ++written;
  const char* edit = std::getenv("PROJEKTSTART_TEST_EDIT_AFTER_FIRST");
  if (edit != nullptr && written == 1) std::ofstream(edit, std::ios::app) << "# saved while the update ran\n";
  const char* stopAfter = std::getenv("PROJEKTSTART_TEST_STOP_AFTER");
  if (stopAfter != nullptr && written == std::atol(stopAfter)) std::raise(SIGTERM);
}
