#include "usage.h"

// The build passes the project's version; a build without it still says
// which program it is.
#ifndef PROJEKTSTART_VERSION
#define PROJEKTSTART_VERSION "unbekannt"
#endif

std::string_view helpText() {
  return "Aufruf: projektstart [OPTION]...\n"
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
         "      --strict              Status 3, wenn ein Befehl fehlschlug oder eine Datei\n"
         "                            nicht geschrieben wurde\n"
         "  -h, --help                diese Hilfe zeigen\n"
         "  -V, --version             die Version zeigen\n"
         "Ohne Angabe sind --yes, --dry-run, --overwrite und --strict aus.\n"
         "\n"
         "Exit-Status:\n"
         "  0   der Lauf ist fertig (auch nach einem gemeldeten Fehler eines Befehls),\n"
         "      oder Hilfe, Version oder Plan wurden gezeigt\n"
         "  1   die Eingabe endete vor der letzten Antwort, vorhandene Dateien wurden\n"
         "      nicht ersetzt, oder der Backend-Ordner lässt sich nicht anlegen\n"
         "  2   eine Datei lässt sich nicht schreiben oder frontend/package.json nicht lesen\n"
         "  3   mit --strict: ein Befehl schlug fehl oder eine Datei wurde nicht geschrieben\n"
         "  64  falscher Aufruf: unbekannte Option, fehlender oder abgelehnter Wert,\n"
         "      überzähliges Argument, Antwort passt nicht zur Projektart\n"
         "\n"
         "Mehr dazu: man projektstart\n";
}

std::string_view versionText() { return "projektstart " PROJEKTSTART_VERSION "\n"; }
