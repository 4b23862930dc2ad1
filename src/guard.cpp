#include "guard.h"

namespace {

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
  if (setting.Terminal && !setting.Yes) {
    writeOut(thereAlready(there));
    writeOut("Fortfahren und ersetzen? (j/N): ");
    if (lowerTrim(readLine(reader)) == "j") return true;
    writeOut("Nichts wurde geändert. Abbruch.\n");
    return false;
  }
  writeError(thereAlready(there));
  writeError("projektstart: ersetzt wird nur mit --overwrite; nichts wurde geändert. Abbruch.\n");
  return false;
}
