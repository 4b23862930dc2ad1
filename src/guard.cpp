#include "guard.h"

#include <algorithm>
#include <utility>

#include "paths.h"

namespace {

// The words of a command up to the one that names `folder` or a path below
// it, or the first three, with "…" where more follow.
std::string commandInShort(const std::vector<std::string>& words, std::string_view folder) {
  std::size_t end = std::min<std::size_t>(words.size(), 3);
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (inFolder(cleanPath(words[i]), folder)) {
      end = i + 1;
      break;
    }
  }
  std::string text;
  for (std::size_t i = 0; i < end; ++i) {
    if (i > 0) text += ' ';
    text += shellWord(words[i]);
  }
  if (end < words.size()) text += " …";
  return text;
}

// The steps after `from` that change what is in `folder`, in short, each
// once. A conditional step is left out: its condition is the tool's work, and
// where the tool did not lay the folder down anew it does not hold.
std::vector<std::string> laterChanges(const std::vector<PlannedStep>& plan, std::size_t from, std::string_view folder,
                                      std::string_view root) {
  std::vector<std::string> changes;
  auto addChange = [&](std::string change) {
    if (std::find(changes.begin(), changes.end(), change) == changes.end()) changes.push_back(std::move(change));
  };
  for (std::size_t i = from + 1; i < plan.size(); ++i) {
    const PlannedStep& step = plan[i];
    if (!step.Condition.empty()) continue;
    const std::string path = shownPath(cleanPath(step.Path), root);
    if (step.Action == StepAction::RunCommand) {
      bool touches = inFolder(path, folder) || (!step.Edits.empty() && inFolder(cleanPath(step.Edits), folder));
      for (std::size_t w = 1; w < step.Words.size() && !touches; ++w)
        touches = inFolder(cleanPath(step.Words[w]), folder);
      if (touches) addChange(commandInShort(step.Words, folder));
    } else if (inFolder(path, folder) && step.Action != StepAction::KeepFolder && step.Action != StepAction::KeepFile &&
               step.Action != StepAction::FileNotWritten && step.Action != StepAction::FolderNotMade) {
      addChange(path + (step.Action == StepAction::EditFile     ? " (bearbeitet)"
                        : step.Action == StepAction::NewFile    ? " (neu)"
                        : step.Action == StepAction::MakeFolder ? "/ (neu)"
                                                                : " (ersetzt)"));
    }
  }
  return changes;
}

void addOnce(std::vector<std::string>& list, std::string path) {
  if (std::find(list.begin(), list.end(), path) == list.end()) list.push_back(std::move(path));
}

// An empty list adds nothing, so no heading stands without entries below it.
void appendPart(std::string& text, std::string_view heading, const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  text += heading;
  for (const std::string& path : paths) {
    text += "  ";
    text += escapeControls(path);
    text += '\n';
  }
}

}  // namespace

std::string thereAlready(const AlreadyThere& there) {
  std::string text;
  appendPart(text, "Schon vorhanden, der Lauf würde ersetzen:\n", there.Replaced);
  appendPart(text, "Schon vorhanden, der Lauf würde bearbeiten:\n", there.Edited);
  if (!there.Folders.empty()) text += "Schon vorhanden, das Werkzeug legt es nicht neu an:\n";
  for (const ToolFolderThere& folder : there.Folders) {
    text += "  ";
    text += escapeControls(folder.Folder);
    text += " (";
    text += escapeControls(folder.Tool);
    if (folder.LaterChanges.empty()) {
      text += "); kein späterer Schritt ändert, was dort ist\n";
      continue;
    }
    text += "); was dort ist, ändern danach:\n";
    for (const std::string& change : folder.LaterChanges) {
      text += "    ";
      text += escapeControls(change);
      text += '\n';
    }
  }
  return text;
}

bool mayReplace(LineReader& reader, const AlreadyThere& there, const GuardSetting& setting) {
  if (there.empty() || setting.Overwrite) return true;
  // A run without answer options is the dialogue, whose generators replace
  // these files on purpose, on a terminal as through a pipe.
  if (!setting.Yes && !setting.AnswersGiven) return true;
  // Here --yes or an answer option is set; --yes skips the question even on a terminal and falls
  // through to the refusal.
  if (setting.Terminal && !setting.Yes) {
    writeOut(thereAlready(there));
    writeOut("Fortfahren und ersetzen? (j/N): ");
    // Any answer but "j" declines, as the capital N in the prompt signals.
    if (lowerTrim(readLine(reader)) == "j") return true;
    writeOut("Nichts wurde geändert. Abbruch.\n");
    return false;
  }
  writeError(thereAlready(there));
  writeError("projektstart: ersetzt wird nur mit --overwrite; nichts wurde geändert. Abbruch.\n");
  return false;
}

AlreadyThere alreadyThere(const std::vector<PlannedStep>& plan, std::string_view root) {
  AlreadyThere there;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    const PlannedStep& step = plan[i];
    // A conditional replace is of a file that the run's tool has just made
    // in a folder that was not there: the folder is the one to name.
    if (step.Action == StepAction::ReplaceFile && step.Condition.empty()) {
      addOnce(there.Replaced, shownPath(step.Path, root));
    }
    if (step.Action == StepAction::EditFile && step.Seen.there()) addOnce(there.Edited, shownPath(step.Path, root));
    if (step.Action != StepAction::RunCommand) continue;
    if (step.EditsThere) addOnce(there.Edited, shownPath(step.Edits, root));
    if (step.ToolFolderThere) {
      const std::string folder = shownPath(cleanPath(step.ToolFolder), root);
      std::string tool = step.Words.front();
      if (step.Words.size() > 1) tool += " " + step.Words[1];
      there.Folders.push_back({folder + "/", tool, laterChanges(plan, i, folder, root)});
    }
  }
  return there;
}
