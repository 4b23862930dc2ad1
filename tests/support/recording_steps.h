#pragma once
/// A fake of the step interface (steps.h) for tests of the code that takes
/// steps: it runs, makes and writes nothing, and writes down each step as
/// one line, in order. A compiled-in text is named by its constant's name
/// (template_list.h), paths below `root` are shown relative to it, a step's
/// failure message and condition are shown, the condition with whether it
/// holds. A command answers true unless its program is in `failingPrograms`,
/// and does only what `whenRun` does; a question is answered as `answers`
/// says, else as a plan assumes, and never asked of the system.
///
/// Header only: it builds on the interface alone.

#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "manifest.h"
#include "steps.h"
#include "template_list.h"

namespace support {

class RecordingSteps final : public Steps {
 public:
  explicit RecordingSteps(std::string root = {}, std::set<std::string, std::less<>> failingPrograms = {})
      : root(std::move(root)), failingPrograms(std::move(failingPrograms)) {}

  /// One line a step: "<step>: <what>[ (wenn <condition>: ja|nein)]".
  std::vector<std::string> taken;

  /// The answers to questions, by the question's text.
  std::map<std::string, bool, std::less<>> answers;

  /// Called with each command as it is recorded, to lay down what its tool
  /// would (a manifest, say).
  std::function<void(const Command&)> whenRun;

  void announce(std::string_view message) override { note("announce", std::string(message)); }
  void announceDone(std::string_view message) override { note("announceDone", std::string(message)); }

  bool runCommand(const Command& command, const Condition& when) override {
    std::string words = command.Directory.empty() ? "in .:" : "in " + shown(command.Directory) + ":";
    words += ' ';
    words += command.Program;
    for (const std::string& argument : command.Arguments) words += " " + argument;
    if (!command.ToolFolder.empty()) words += " [lays down " + shown(command.ToolFolder) + "]";
    if (!command.Makes.empty()) words += " [makes " + shown(command.Makes) + "]";
    note("runCommand", words, when);
    if (whenRun) whenRun(command);
    return !failingPrograms.contains(command.Program);
  }

  void makeFoldersOrStop(const std::string& path, std::string_view failureMessage) override {
    note("makeFoldersOrStop", shown(path) + " else " + std::string(failureMessage));
  }

  void makeFolderWhereMissing(const std::string& path, std::string_view failureMessage) override {
    note("makeFolderWhereMissing", shown(path) + " else " + std::string(failureMessage));
  }

  void replaceFileFromTemplate(const std::string& path, std::string_view templateText,
                               std::span<const TemplateField> /*data*/, const Condition& when,
                               CallSite /*caller*/) override {
    note("replaceFileFromTemplate", shown(path) + " from " + nameOf(templateText), when);
  }

  void writeFileWhereMissing(const std::string& path, std::string_view content, std::string_view failureMessage,
                             const Condition& when) override {
    note("writeFileWhereMissing", shown(path) + " from " + nameOf(content) + " else " + std::string(failureMessage),
         when);
  }

  void writeTemplateFileWhereMissing(const std::string& path, std::string_view templateText,
                                     std::span<const TemplateField> /*data*/, std::string_view failureMessage,
                                     const Condition& when) override {
    note("writeTemplateFileWhereMissing",
         shown(path) + " from " + nameOf(templateText) + " else " + std::string(failureMessage), when);
  }

  void editManifest(const std::string& path, const ManifestEdit& edit, CallSite /*caller*/) override {
    std::string entry = manifestEntryShown(edit.Entry);
    if (edit.Entry == ManifestEntry::Proxy || edit.Entry == ManifestEntry::Port) {
      entry += " " + std::to_string(edit.Port);
    }
    note("editManifest", shown(path) + " " + entry);
  }

  bool ask(std::string_view question, const std::function<bool()>& /*answer*/, bool assumed) override {
    const auto found = answers.find(question);
    const bool answer = found == answers.end() ? assumed : found->second;
    note("ask", std::string(question) + (answer ? ": ja" : ": nein"));
    return answer;
  }

  void reportFailure(std::string_view message, const std::string& failure) override {
    note("reportFailure", std::string(message) + failure);
  }

 private:
  void note(std::string_view step, const std::string& what, const Condition& when = {}) {
    std::string line = std::string(step) + ": " + what;
    if (!when.Text.empty())
      line += std::string(" (wenn ") + std::string(when.Text) + (when.Holds ? ": ja)" : ": nein)");
    taken.push_back(std::move(line));
  }

  [[nodiscard]] std::string shown(std::string_view path) const {
    if (!root.empty() && path.starts_with(root + "/")) path.remove_prefix(root.size() + 1);
    return std::string(path);
  }

  // The constant's name when the text is one of the program's (no two of
  // them are alike), else the text.
  static std::string nameOf(std::string_view text) {
    if (const Template* entry = templateWithText(text)) return std::string(entry->Name);
    return "\"" + std::string(text) + "\"";
  }

  std::string root;
  std::set<std::string, std::less<>> failingPrograms;
};

}  // namespace support
