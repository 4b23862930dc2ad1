#include "usage.h"

#include <string>

#include "answers.h"
#include "exit_status.h"
#include "pinned_versions.h"

// The build passes the project's version; a build without it still says
// which program it is.
#ifndef PROJEKTSTART_VERSION
#define PROJEKTSTART_VERSION "unbekannt"
#endif

namespace {

// The usage up to its answers.
constexpr std::string_view kIntroduction =
    "Aufruf: projektstart [ORDNER] [OPTION]...\n"
    "        projektstart update [OPTION]...\n"
    "Legt im aktuellen Ordner ein Node.js/TypeScript-Projekt an, mit ORDNER im\n"
    "Ordner ./ORDNER, den es anlegt (ORDNER ist dann auch der Projektname, wenn\n"
    "--name keinen anderen gibt; ein ORDNER, der mit - beginnt, oder update erst\n"
    "nach --). Was keine Option beantwortet, fragt projektstart wie ohne Optionen,\n"
    "in derselben Reihenfolge.\n"
    "Mit mindestens einer Antwort als Option endet ein fertiger Lauf mit den Befehlen,\n"
    "die das Angelegte starten, und lässt .projektstart.json im Projekt: Damit bringt\n"
    "projektstart update es später auf den Stand einer neueren Fassung. Schlägt in\n"
    "einem solchen Lauf ein Schritt fehl, meldet er keinen Erfolg, nennt am Ende\n"
    "jeden fehlgeschlagenen Schritt mit dem Grund und endet mit Status 3; die\n"
    "Befehle danach nennen nur, was da ist.\n"
    "\n"
    "Antworten (Wert nach \"=\" oder als nächstes Argument):\n";

// After the last port's lines: what holds for each port given as an option.
constexpr std::string_view kPortsNote =
    "Ein Port als Option liegt zwischen 1 und 65535 (leer: sein Standard). Jeder\n"
    "Dienst braucht einen eigenen Port, auch gegenüber dem Standard, den --yes oder\n"
    "ein leerer Wert einem anderen Dienst gibt.\n";

// The usage after the answers, up to its list of exit statuses.
constexpr std::string_view kSwitchesPart =
    "\n"
    "Ablauf:\n"
    "  -y, --yes                 nichts fragen: Ports ohne Option nehmen ihren\n"
    "                            Standard; nötig sind --kind und, für a und b,\n"
    "                            --name und --server\n"
    "  -n, --dry-run             nur den Plan zeigen: jeder Befehl mit seinem Ordner,\n"
    "                            jede Datei; nichts wird ausgeführt oder geschrieben\n"
    "      --overwrite           vorhandene Dateien und Ordner ersetzen, ohne zu fragen\n"
    "      --strict              beim ersten fehlgeschlagenen Befehl oder Git-Schritt\n"
    "                            oder der ersten nicht geschriebenen Datei anhalten,\n"
    "                            mit Status 3\n"
    "      --latest              die neuesten Pakete statt der erprobten: sonst nennt\n"
    "                            ein Lauf mit Antworten jedes Paket mit der genauen\n"
    "                            Version dieser Fassung, erprobt auf Node.js {node}\n"
    "      --git                 nach dem Lauf ein Git-Repository mit einem ersten\n"
    "                            Commit dessen, was der Lauf angelegt hat (nicht in\n"
    "                            einem vorhandenen Git-Arbeitsbaum)\n"
    "      --verbose             in einem Lauf mit Antworten die Ausgabe der Werkzeuge\n"
    "                            zeigen, wie sie kommt (sonst: am Terminal gefaltet,\n"
    "                            umgeleitet ohne die Ratschläge der Werkzeuge)\n"
    "      --quiet               ... sie auch umgeleitet falten: ganz gezeigt nur\n"
    "                            unter einem fehlgeschlagenen Schritt\n"
    "      --jobs N              höchstens N Befehle zugleich (1 bis 8; Standard 8):\n"
    "                            unabhängige Ketten (Frontend, Backend) laufen\n"
    "                            nebeneinander; 1: ein Befehl nach dem anderen\n"
    "  -h, --help                diese Hilfe zeigen\n"
    "  -V, --version             die Version zeigen\n"
    "Ohne Angabe sind --yes, --dry-run, --overwrite, --strict, --latest, --git,\n"
    "--verbose und --quiet aus.\n"
    "\n"
    "projektstart update (in einem Projekt mit .projektstart.json):\n"
    "  -n, --dry-run             jede Datei mit ihrem Ergebnis und den Unterschieden\n"
    "                            zeigen; nichts wird geschrieben\n"
    "      --check               nur prüfen: Status 4, wenn ein Update Dateien ändern\n"
    "                            würde\n"
    "  -y, --yes                 ohne Rückfrage schreiben; ohne Terminal nötig\n"
    "      --strict              beim ersten Fehler aufhören, Status 3\n"
    "      --adopt               ein Projekt ohne .projektstart.json übernehmen, mit\n"
    "                            den Antworten von damals als Optionen\n"
    "      --overwrite           mit --adopt: abweichende Dateien ersetzen\n"
    "\n";

// The switches' part with the Node.js line of the pinned versions' table.
std::string switchesPart() {
  std::string part(kSwitchesPart);
  constexpr std::string_view mark = "{node}";
  part.replace(part.find(mark), mark.size(), kNodeLine);
  return part;
}

// The answers' lines of the usage, each answer's from its row.
std::string answerLines() {
  std::string lines;
  for (const AnswerRow& row : kAnswerRows) {
    lines += row.help;
    if (isLastPort(row, kEveryKind)) lines += kPortsNote;
  }
  return lines;
}

// Where the manual is, in German and in English, for each way of
// installing.
constexpr std::string_view kManuals =
    "Handbuch auf Deutsch (englisch: man projektstart, im Archiv projektstart.1):\n"
    "  Debian-Paket       LANG=de_DE.UTF-8 man projektstart\n"
    "                     oder, ohne deutsche Locale: man -L de projektstart\n"
    "  aus den Quellen    ebenso; sucht man nicht unter dem Präfix, davor\n"
    "                     MANPATH=PRÄFIX/share/man: setzen\n"
    "  npm install -g     man projektstart.de\n"
    "  npx, npm create    nicht installiert: erst npm install -g projektstart\n"
    "  Archiv (.tar.gz)   man -l projektstart.de.1 im entpackten Ordner\n";

// What `status` means, as the usage says it; a line feed starts each line
// after the first, which the list indents under it.
std::string_view meaning(ExitStatus status) {
  switch (status) {
    case ExitSuccess:
      return "der Lauf ist fertig (ohne Antwort-Optionen auch nach einem gemeldeten\n"
             "Fehler eines Befehls), oder Hilfe, Version oder Plan wurden gezeigt";
    case ExitStopped:
      return "der Paketmanager von --package-manager fehlt im PATH, im Ordner läuft\n"
             "schon ein projektstart, die Eingabe endete vor der letzten Antwort,\n"
             "vorhandene Dateien wurden nicht ersetzt, oder der Backend-Ordner lässt\n"
             "sich nicht anlegen; update: Konflikte sind aufzulösen, oder es hielt\n"
             "ohne Zustand, Erlaubnis oder geschriebene Dateien an";
    case ExitFatal:
      return "eine Datei lässt sich nicht schreiben oder eine package.json, die der Lauf\n"
             "bearbeitet, nicht lesen";
    case ExitStepFailed:
      return "ein Schritt schlug fehl (ein Befehl, ein Git-Schritt, ein Werkzeug legte\n"
             "nichts an, eine Datei wurde nicht geschrieben), in jedem Lauf mit\n"
             "Antwort-Optionen; mit --strict in jedem Lauf (auch update), der dort\n"
             "anhielt";
    case ExitUpdateAvailable:
      return "update --check: ein Update würde Dateien des Projekts ändern";
    case ExitUsage:
      return "falscher Aufruf: unbekannte Option, fehlender oder abgelehnter Wert,\n"
             "überzähliges Argument, Antwort passt nicht zur Projektart, ein Port\n"
             "für zwei Dienste";
    case ExitOutputFailed:
      break;
  }
  return "Hilfe, Version oder Plan ließen sich nicht ausgeben (Standardausgabe\n"
         "voll oder geschlossen)";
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
  static const std::string text =
      std::string(kIntroduction) + answerLines() + switchesPart() + exitStatusList() + "\n" + std::string(kManuals);
  return text;
}

std::string_view versionText() { return "projektstart " PROJEKTSTART_VERSION "\n"; }

std::string_view programVersion() { return PROJEKTSTART_VERSION; }
