#pragma once
/// The template set of the update's test program (template_set.h): the
/// shipped texts with known lines changed, one file the shipped program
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
#include <deque>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>

#include "forwarding_steps.h"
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

class AlteredSteps final : public ForwardingSteps {
 public:
  explicit AlteredSteps(Steps& inner) : ForwardingSteps(inner) {}

  void replaceFileFromTemplate(const std::string& path, std::string_view templateText,
                               std::span<const TemplateField> data, const Condition& when, CallSite caller) override {
    if (templateText.starts_with(kSmallDockerfileStart)) small = true;
    keep(changed(templateText));
    inner.replaceFileFromTemplate(path, texts.back(), data, when, caller);
  }
  void writeFileWhereMissing(const std::string& path, std::string_view content, std::string_view failureMessage,
                             const Condition& when) override {
    if (dropped(path)) return;
    keep(changed(content));
    inner.writeFileWhereMissing(path, texts.back(), failureMessage, when);
  }
  void writeTemplateFileWhereMissing(const std::string& path, std::string_view templateText,
                                     std::span<const TemplateField> data, std::string_view failureMessage,
                                     const Condition& when) override {
    if (dropped(path)) return;
    keep(changed(templateText));
    inner.writeTemplateFileWhereMissing(path, texts.back(), data, failureMessage, when);
  }
  void editManifest(const std::string& path, const ManifestEdit& edit, CallSite caller) override {
    // The frontend's port comes from its .env.development alone.
    if (edit.Entry == ManifestEntry::Port) return;
    inner.editManifest(path, edit, caller);
  }
  void addNewFile() { inner.writeFileWhereMissing(std::string(kNewPath), kNewText, "Fehler beim Schreiben: "); }

 private:
  [[nodiscard]] bool dropped(std::string_view path) const { return small && path.ends_with(kDroppedSmall); }
  // The texts live as long as the steps, which may keep views of them.
  void keep(std::string text) { texts.push_back(std::move(text)); }

  bool small = false;
  std::deque<std::string> texts;
};

}  // namespace altered

inline void withTemplateSet(Steps& steps, const std::function<void(Steps&)>& generator) {
  altered::AlteredSteps alteredSteps(steps);
  generator(alteredSteps);
  alteredSteps.addNewFile();
}

inline void afterUpdateFile() {
  static long written = 0;
  ++written;
  const char* edit = std::getenv("PROJEKTSTART_TEST_EDIT_AFTER_FIRST");
  if (edit != nullptr && written == 1) std::ofstream(edit, std::ios::app) << "# saved while the update ran\n";
  const char* stopAfter = std::getenv("PROJEKTSTART_TEST_STOP_AFTER");
  if (stopAfter != nullptr && written == std::atol(stopAfter)) std::raise(SIGTERM);
}
