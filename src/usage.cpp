#include "usage.h"

#include <string>

#include "exit_status.h"

// The build passes the project's version; a build without it still says
// which program it is.
#ifndef PROJEKTSTART_VERSION
#define PROJEKTSTART_VERSION "unbekannt"
#endif

namespace {

// The usage up to its list of exit statuses.
constexpr std::string_view kOptionsPart =
    "Aufruf: projektstart [OPTION]...\n"
    "Legt im aktuellen Ordner ein Node.js/TypeScript-Projekt an. Was keine Option\n"
    "beantwortet, fragt projektstart wie ohne Optionen, in derselben Reihenfolge.\n"
    "\n"
    "Antworten (Wert nach \"=\" oder als nächstes Argument):\n"
    "      --kind a|b|c          Projektart: a kleines Webprojekt, b mittleres Projekt\n"
    "                            mit React-Frontend und nginx, c React-Native-Projekt\n"
    "      --name NAME           Projektname: Kleinbuchstaben, Ziffern, Bindestriche\n"
    "      --server express|fastify\n"
    "                            Server des Backends (a und b)\n"
    "      --backend-port N      Port des Backends (a und b; Standard 8800)\n"
    "      --nginx-port N        Port von nginx (b; Standard 80)\n"
    "      --frontend-port N     Port des Frontends (b; Standard 3000)\n"
    "\n"
    "Ablauf:\n"
    "  -y, --yes                 nichts fragen: Ports ohne Option nehmen ihren\n"
    "                            Standard; --kind, --name und (a, b) --server nötig\n"
    "  -n, --dry-run             nur den Plan zeigen: jeder Befehl mit seinem Ordner,\n"
    "                            jede Datei; nichts wird ausgeführt oder geschrieben\n"
    "      --overwrite           vorhandene Dateien und Ordner ersetzen, ohne zu fragen\n"
    "      --strict              beim ersten fehlgeschlagenen Befehl oder der ersten\n"
    "                            nicht geschriebenen Datei anhalten, mit Status 3\n"
    "  -h, --help                diese Hilfe zeigen\n"
    "  -V, --version             die Version zeigen\n"
    "Ohne Angabe sind --yes, --dry-run, --overwrite und --strict aus.\n"
    "\n";

// What `status` means, as the usage says it; a line feed starts each line
// after the first, which the list indents under it.
std::string_view meaning(ExitStatus status) {
  switch (status) {
    case ExitSuccess:
      return "der Lauf ist fertig (auch nach einem gemeldeten Fehler eines Befehls),\n"
             "oder Hilfe, Version oder Plan wurden gezeigt";
    case ExitStopped:
      return "im Ordner läuft schon ein projektstart, die Eingabe endete vor der\n"
             "letzten Antwort, vorhandene Dateien wurden nicht ersetzt, oder der\n"
             "Backend-Ordner lässt sich nicht anlegen";
    case ExitFatal:
      return "eine Datei lässt sich nicht schreiben oder frontend/package.json nicht lesen";
    case ExitStrictFailure:
      return "mit --strict: ein Befehl schlug fehl oder eine Datei wurde nicht\n"
             "geschrieben, und der Lauf hielt dort an";
    case ExitUsage:
      break;
  }
  return "falscher Aufruf: unbekannte Option, fehlender oder abgelehnter Wert,\n"
         "überzähliges Argument, Antwort passt nicht zur Projektart";
}

// The usage's list of exit statuses: each number in a column of its own,
// its meaning beside it.
std::string exitStatusList() {
  std::string list = "Exit-Status:\n";
  for (ExitStatus status : kExitStatuses) {
    std::string number = std::to_string(static_cast<int>(status));
    number.resize(4, ' ');
    list += "  " + number;
    for (char c : meaning(status)) {
      list += c;
      if (c == '\n') list += "      ";
    }
    list += '\n';
  }
  return list;
}

}  // namespace

std::string_view helpText() {
  static const std::string text = std::string(kOptionsPart) + exitStatusList() + "\nMehr dazu: man projektstart\n";
  return text;
}

std::string_view versionText() { return "projektstart " PROJEKTSTART_VERSION "\n"; }
