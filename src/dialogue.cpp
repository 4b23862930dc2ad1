#include "dialogue.h"

#include "fail.h"

namespace {

bool isNameCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

}  // namespace

bool isValidProjectName(std::string_view projectName) {
  if (projectName.empty()) return false;
  for (char c : projectName) {
    if (!isNameCharacter(c)) return false;
  }
  return true;
}

std::string sanitizeDirName(std::string_view dirName) {
  std::string lower = lowerCase(dirName);
  // Every run of other characters and every run of hyphens becomes one
  // hyphen; hyphens at either end go.
  std::string out;
  bool pendingHyphen = false;
  for (char c : lower) {
    if (c != '-' && isNameCharacter(c)) {
      if (pendingHyphen && !out.empty()) out += '-';
      pendingHyphen = false;
      out += c;
    } else {
      pendingHyphen = true;
    }
  }
  return out;
}

void rejectAnswer(const LineReader& reader, std::string_view message) {
  writeOut(message);
  if (reader.ended) {
    reportAndStop("Keine weitere Eingabe. Abbruch.\n");
  }
}

std::string askMenuOption(LineReader& reader) {
  for (;;) {
    writeOut(
        "Hauptmenü:\n"
        "a) Initialisiere ein kleines Webprojekt ohne nginx (Backend mit Webserver für statische Inhalte)\n"
        "b) Initialisiere ein mittleres Projekt mit React Frontend als PWA und nginx als Proxy\n"
        "c) Initialisiere ein neues React Native Projekt\n"
        "Wähle eine Option (a/b/c): ");
    std::string option = lowerTrim(readLine(reader));
    if (option == "a" || option == "b" || option == "c") return option;
    rejectAnswer(reader, "Ungültige Eingabe. Bitte wähle eine gültige Option.\n");
  }
}

std::string askProjectName(LineReader& reader) {
  for (;;) {
    writeOut("Gib den Namen des Projektes ein (nur Kleinbuchstaben, Zahlen und Bindestriche erlaubt): ");
    std::string projectName = readLine(reader);
    if (isValidProjectName(projectName) && !sanitizeDirName(projectName).empty()) return projectName;
    rejectAnswer(reader, "Ungültiger Projektname. Bitte gib einen gültigen Namen ein.\n");
  }
}

std::string askServerChoice(LineReader& reader) {
  for (;;) {
    writeOut("Wähle den Server für das Backend (express/fastify): ");
    std::string serverChoice = lowerTrim(readLine(reader));
    if (serverChoice == "express" || serverChoice == "fastify") return serverChoice;
    rejectAnswer(reader, "Ungültige Serverwahl. Bitte wähle 'express' oder 'fastify'.\n");
  }
}
