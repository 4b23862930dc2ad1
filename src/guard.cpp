#include "guard.h"

std::string thereAlready(const std::vector<std::string>& there) {
  std::string text = "Schon vorhanden, der Lauf würde ersetzen:\n";
  for (const std::string& path : there) {
    text += "  ";
    text += path;
    text += '\n';
  }
  return text;
}

bool mayReplace(LineReader& reader, const std::vector<std::string>& there, const GuardSetting& setting) {
  if (there.empty() || setting.Overwrite) return true;
  // A run without answer options is the dialogue as it always was, which
  // replaces these files on purpose, on a terminal as through a pipe.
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
