#include "guard.h"

namespace {

void appendPart(std::string& text, std::string_view heading, const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  text += heading;
  for (const std::string& path : paths) {
    text += "  ";
    text += path;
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
    text += folder.Folder;
    text += " (";
    text += folder.Tool;
    if (folder.LaterChanges.empty()) {
      text += "); kein späterer Schritt ändert, was dort ist\n";
      continue;
    }
    text += "); was dort ist, ändern danach:\n";
    for (const std::string& change : folder.LaterChanges) {
      text += "    ";
      text += change;
      text += '\n';
    }
  }
  return text;
}

bool mayReplace(LineReader& reader, const AlreadyThere& planned, const GuardSetting& setting) {
  // A run without answer options asks about no more than it always did.
  AlreadyThere there = planned;
  if (!setting.Yes && !setting.AnswersGiven) there.Edited.clear();
  if (there.empty() || setting.Overwrite) return true;
  if (setting.Terminal && !setting.Yes) {
    writeOut(thereAlready(there));
    writeOut("Fortfahren und ersetzen? (j/N): ");
    if (lowerTrim(readLine(reader)) == "j") return true;
    writeOut("Abbruch: nichts wurde geändert.\n");
    return false;
  }
  // Scripts that pipe their answers in, as they always could, get what
  // they always got.
  if (!setting.Yes && !setting.AnswersGiven) return true;
  writeError(thereAlready(there));
  writeError("projektstart: Abbruch, nichts wurde geändert; mit --overwrite wird ersetzt.\n");
  return false;
}
