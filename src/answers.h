#pragma once
/// The answers a project is made from, as one table: the kind of project
/// first, then the name, the server, the three ports and the frontend tool.
/// A row holds everything the program knows of one answer: the option that
/// gives it and its key in the state file, which kinds take it, the rule it
/// is read by and the words it accepts, its default, where it is kept in
/// Answers and in Config, what the dialogue asks and says of a rejected
/// answer, what a misuse and --help say of it, and what of a project's
/// files tells it to the adoption hint.
///
/// Every reader reads the answers from here: the dialogue asks by the table
/// and checks the answers that options gave against it (dialogue.h), the
/// command line takes its answer options from it (options.h), the state
/// file reads and writes its answers by it (state.h), --help lists them
/// from it (usage.h), and the adoption hint reads them off a project by it
/// (adoption_hint.h). The rows stand in the order in which the dialogue
/// asks, which is the order of every list made from them; the ports stand
/// together.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config.h"
#include "ports.h"

/// The three kinds of project the main menu offers, in its order.
enum class ProjectKind {
  SmallWeb,     // a) backend with a static web server
  Medium,       // b) React PWA, nginx and backend
  ReactNative,  // c) a React Native app
};

/// What the user chose: the menu option and the settings for its generator.
struct Choice {
  ProjectKind Kind = ProjectKind::SmallWeb;
  Config Settings;
};

/// The answers that options gave, each already accepted by its row's rule.
struct Answers {
  std::optional<ProjectKind> Kind;          // --kind
  std::optional<std::string> ProjectName;   // --name, exactly as given
  std::optional<std::string> ServerChoice;  // --server: one of kServers
  // --backend-port, --nginx-port, --frontend-port: the value as given, a
  // number or, like an empty answer, white space only for the default.
  std::optional<std::string> BackendPort;
  std::optional<std::string> NginxPort;
  std::optional<std::string> FrontendPort;
  std::optional<std::string> Frontend;  // --frontend: one of kFrontendTools
  std::optional<std::string> Manager;   // --package-manager: one of kPackageManagers
};

/// A set of kinds of project, one bit for each.
using Kinds = unsigned;

constexpr Kinds kindBit(ProjectKind kind) { return 1U << static_cast<unsigned>(kind); }

inline constexpr Kinds kNoKind = 0;
inline constexpr Kinds kMediumOnly = kindBit(ProjectKind::Medium);
inline constexpr Kinds kWebKinds = kindBit(ProjectKind::SmallWeb) | kMediumOnly;
inline constexpr Kinds kEveryKind = kWebKinds | kindBit(ProjectKind::ReactNative);

/// How an answer is read, typed or given as an option.
enum class Rule {
  Kind,         // lower-cased and trimmed: one of the menu's letters, the kind in ProjectKind's order
  ProjectName,  // exactly as typed: isValidProjectName, and for most kinds not hyphens only
  Word,         // lower-cased and trimmed: one of the row's words
  Port,         // trimmed: empty for the default, else a signed decimal integer; then probed
};

/// What of a project's files tells an answer to the adoption hint, which
/// reads each (adoption_hint.cpp).
enum class ReadOff {
  Folders,         // the folder that only one kind of project has
  ContainerName,   // the Compose file's container, "NAME_container"
  ServerImport,    // the one server whose package the backend imports
  BackendPort,     // the backend's port where no variable gives one, "|| 8800) : 8800;"
  NginxListen,     // nginx's "listen 80;" in the Dockerfile
  FrontendPort,    // the development server's: Vite's configuration, else create-react-app's environment file
  FrontendConfig,  // Vite's configuration is there
  Lockfile,        // the backend's lockfile, which each package manager names its own
};

/// A port given as an option, or kept in the state file, is one a service
/// can listen on. A typed one need not be: the dialogue's port question
/// keeps its own rules (no range, the probe decides).
inline constexpr std::int64_t kLowestPort = 1;
inline constexpr std::int64_t kHighestPort = 65535;

/// One answer: a row of kAnswerRows.
struct AnswerRow {
  std::string_view option = {};    // the option that gives it
  std::string_view stateKey = {};  // its key under "answers" in the state file
  Kinds kinds = kNoKind;           // the kinds of project that take it
  std::string_view misfit = {};    // why the other kinds take no answer to it
  Rule rule = Rule::Word;
  std::span<const std::string_view> words = {};  // Rule::Kind and Rule::Word: the answers it accepts
  // What the dialogue shows to ask it; for a port the service name in the
  // port prompt. A row without one is never asked: its default answers.
  std::string_view prompt = {};
  std::string_view rejected = {};     // the dialogue's message for a typed answer that the rule rejects
  std::string_view accepted = {};     // what the rule accepts, as a misuse says it after "erlaubt sind "
  std::string_view refused = {};      // what the state file's reader says before a value that the rule rejects
  std::string_view defaultWord = {};  // Rule::Word: the answer when none is given or asked, or none is kept
  // Rule::Word: the answer of a run with answer options when none is given
  // or asked, where it differs from defaultWord; a state file without the
  // answer still reads as defaultWord.
  std::string_view optionRunDefault = {};
  std::int64_t defaultPort = 0;     // Rule::Port: the answer when it is empty, or none under --yes
  Kinds withoutDefault = kNoKind;   // the kinds that have no default for it: --yes needs its option
  std::string_view noDefault = {};  // what --yes says when that option is missing
  // Rule::ProjectName: the kinds that take a name of hyphens only, which
  // tidies to no name at all; only a kind that never uses the name can.
  Kinds hyphensOnly = kNoKind;
  std::string_view noName = {};                     // why the other kinds do not take one
  std::optional<std::string> Answers::*given = {};  // where its option's value is kept; the kind's is Answers::Kind
  std::string Config::*text = {};                   // where a text answer goes (the name as its DirName)
  std::int64_t Config::*port = {};                  // where a port goes
  std::string_view help = {};                       // its lines in --help
  ReadOff readOff = ReadOff::Folders;               // what tells it to the adoption hint
  // What the adoption hint names where no file tells it; without one it is
  // left out, and the adoption takes its default.
  std::string_view placeholder = {};
};

/// The menu's letters, one for each kind in ProjectKind's order.
inline constexpr std::array<std::string_view, 3> kMenuLetters = {"a", "b", "c"};

/// What the command line says a port option accepts, before its default.
inline constexpr std::string_view kPortsAccepted = "die Ports 1 bis 65535, leer für den Standard";

/// Every answer, the kind first, then in the order in which the dialogue
/// asks them. An answer that the kind does not take leaves its setting
/// empty or 0.
inline constexpr std::array kAnswerRows = {
    AnswerRow{.option = "--kind",
              .stateKey = "kind",
              .kinds = kEveryKind,
              .rule = Rule::Kind,
              .words = kMenuLetters,
              .prompt = "Hauptmenü:\n"
                        "a) Initialisiere ein kleines Webprojekt ohne nginx (Backend mit Webserver für statische "
                        "Inhalte)\n"
                        "b) Initialisiere ein mittleres Projekt mit React Frontend als PWA und nginx als Proxy\n"
                        "c) Initialisiere ein neues React Native Projekt\n"
                        "Wähle eine Option (a/b/c): ",
              .rejected = "Ungültige Eingabe. Bitte wähle eine gültige Option.\n",
              .accepted = "a (kleines Webprojekt), b (mittleres Projekt) oder c (React Native Projekt)",
              .refused = "unbekannte Projektart",
              .withoutDefault = kEveryKind,
              .noDefault = "die Projektart hat keinen Standardwert.",
              .help = "      --kind a|b|c          Projektart: a kleines Webprojekt,\n"
                      "                            b mittleres Projekt, c React Native Projekt\n",
              .readOff = ReadOff::Folders},
    AnswerRow{.option = "--name",
              .stateKey = "name",
              .kinds = kEveryKind,
              .rule = Rule::ProjectName,
              .prompt = "Gib den Namen des Projektes ein (nur Kleinbuchstaben, Zahlen und Bindestriche erlaubt): ",
              .rejected = "Ungültiger Projektname. Bitte gib einen gültigen Namen ein.\n",
              .accepted = "Kleinbuchstaben a-z, Ziffern und Bindestriche, für a und b nicht nur Bindestriche",
              .refused = "ungültiger Name",
              // The React Native app's folder is always kReactNativeApp: its
              // name is asked as for every kind, but --yes needs none, and
              // one of hyphens only will do.
              .withoutDefault = kWebKinds,
              .noDefault = "der Projektname hat keinen Standardwert.",
              .hyphensOnly = kindBit(ProjectKind::ReactNative),
              .noName = "ein Name nur aus Bindestrichen ergibt keinen Ordner- und Dienstnamen.",
              .given = &Answers::ProjectName,
              .text = &Config::DirName,
              .help = "      --name NAME           Projektname: Kleinbuchstaben a-z, Ziffern und\n"
                      "                            Bindestriche, für a und b nicht nur Bindestriche\n",
              .readOff = ReadOff::ContainerName,
              .placeholder = "NAME"},
    AnswerRow{.option = "--server",
              .stateKey = "server",
              .kinds = kWebKinds,
              .misfit = "ein React Native Projekt hat keinen Server.",
              .rule = Rule::Word,
              .words = kServers,
              .prompt = "Wähle den Server für das Backend (express/fastify): ",
              .rejected = "Ungültige Serverwahl. Bitte wähle 'express' oder 'fastify'.\n",
              .accepted = "express oder fastify",
              .refused = "unbekannter Server",
              .withoutDefault = kWebKinds,
              .noDefault = "der Server hat keinen Standardwert.",
              .given = &Answers::ServerChoice,
              .text = &Config::ServerChoice,
              .help = "      --server express|fastify\n"
                      "                            Server des Backends (a und b)\n",
              .readOff = ReadOff::ServerImport,
              .placeholder = "SERVER"},
    AnswerRow{.option = "--backend-port",
              .stateKey = "backend-port",
              .kinds = kWebKinds,
              .misfit = "ein React Native Projekt fragt keine Ports.",
              .rule = Rule::Port,
              .prompt = "Backend",
              .rejected = kPortRejected,
              .accepted = kPortsAccepted,
              .defaultPort = 8800,
              .given = &Answers::BackendPort,
              .port = &Config::BackendPort,
              .help = "      --backend-port N      Port des Backends (a und b; Standard 8800)\n",
              .readOff = ReadOff::BackendPort,
              .placeholder = "PORT"},
    AnswerRow{.option = "--nginx-port",
              .stateKey = "nginx-port",
              .kinds = kMediumOnly,
              .misfit = "nur ein mittleres Projekt hat nginx.",
              .rule = Rule::Port,
              .prompt = "nginx",
              .rejected = kPortRejected,
              .accepted = kPortsAccepted,
              .defaultPort = 80,
              .given = &Answers::NginxPort,
              .port = &Config::NginxPort,
              .help = "      --nginx-port N        Port von nginx (b; Standard 80)\n",
              .readOff = ReadOff::NginxListen,
              .placeholder = "PORT"},
    AnswerRow{.option = "--frontend-port",
              .stateKey = "frontend-port",
              .kinds = kMediumOnly,
              .misfit = "nur ein mittleres Projekt hat ein Frontend.",
              .rule = Rule::Port,
              .prompt = "Frontend",
              .rejected = kPortRejected,
              .accepted = kPortsAccepted,
              .defaultPort = 3000,
              .given = &Answers::FrontendPort,
              .port = &Config::FrontendPort,
              .help = "      --frontend-port N     Port des Frontends (b; Standard 3000)\n",
              .readOff = ReadOff::FrontendPort,
              .placeholder = "PORT"},
    // Never asked. The dialogue keeps to create-react-app, the frontend
    // tool it has always named; a run with answer options makes today's
    // frontend, Vite's, unless --frontend cra says otherwise. A state file
    // from before this was an answer has create-react-app.
    AnswerRow{.option = "--frontend",
              .stateKey = "frontend",
              .kinds = kMediumOnly,
              .misfit = "nur ein mittleres Projekt hat ein Frontend.",
              .rule = Rule::Word,
              .words = kFrontendTools,
              .accepted = "cra oder vite",
              .refused = "unbekanntes Frontend",
              .defaultWord = kCreateReactApp,
              .optionRunDefault = kVite,
              .given = &Answers::Frontend,
              .text = &Config::Frontend,
              .help = "      --frontend cra|vite   Werkzeug des Frontends (b; nie gefragt): vite\n"
                      "                            create-vite mit vite-plugin-pwa (Standard), cra\n"
                      "                            create-react-app (wie ein Lauf ohne Optionen)\n",
              .readOff = ReadOff::FrontendConfig},
    // Never asked: a run without answer options uses npm, as it always
    // did, and so does a state file from before this was an answer.
    AnswerRow{.option = "--package-manager",
              .stateKey = "package-manager",
              .kinds = kEveryKind,
              .rule = Rule::Word,
              .words = kPackageManagers,
              .accepted = "npm, pnpm, yarn oder bun",
              .refused = "unbekannter Paketmanager",
              .defaultWord = kNpm,
              .given = &Answers::Manager,
              .text = &Config::Manager,
              .help = "      --package-manager npm|pnpm|yarn|bun\n"
                      "                            Paketmanager aller Befehle und Dateien (nie\n"
                      "                            gefragt; Standard npm; c nimmt kein pnpm)\n",
              .readOff = ReadOff::Lockfile},
};

/// The kind's row, and the rows after it: the questions after the menu.
inline constexpr const AnswerRow& kKindRow = kAnswerRows.front();
inline constexpr std::span<const AnswerRow> kQuestionRows = std::span<const AnswerRow>(kAnswerRows).subspan(1);

/// True when `kind` takes the answer of `row`.
constexpr bool takes(const AnswerRow& row, ProjectKind kind) { return (row.kinds & kindBit(kind)) != 0; }

/// True when `row`, a row of kAnswerRows, is a port and no later row is a
/// port that one of `kinds` takes: once it is read, those kinds' ports are
/// complete.
bool isLastPort(const AnswerRow& row, Kinds kinds);

/// The row of `option` ("--kind", "--name", ...); nothing for an option that
/// gives no answer.
const AnswerRow* answerRow(std::string_view option);

/// The menu letter of `kind`: "a", "b" or "c".
std::string_view menuLetter(ProjectKind kind);

/// The menu's rule on one answer, as typed or given as an option: the kind
/// chosen, or nothing when the menu rejects it.
std::optional<ProjectKind> acceptMenuOption(std::string_view answer);

/// True for the characters of a project name: "a" to "z", "0" to "9", "-".
bool isNameCharacter(char c);

/// Accepts one or more characters, each "a" to "z", "0" to "9" or "-".
bool isValidProjectName(std::string_view projectName);

/// Lower-cases, turns each run of other characters than "a" to "z", "0" to
/// "9" and "-" into one "-", shortens runs of "-" to one and strips "-" at
/// both ends.
std::string sanitizeDirName(std::string_view dirName);

/// Whether `kind` takes the valid project name `name`: one of hyphens only
/// only where the kind never uses it.
bool nameFits(const AnswerRow& row, std::string_view name, ProjectKind kind);

/// The rule of `row` on one answer for `kind`: the answer to keep (a word
/// lower-cased and trimmed, a name or a port as given), or nothing when it
/// is rejected. Before the kind is known (an option's value) a name passes
/// what some kind takes. A port is only read as one, not probed.
std::optional<std::string> acceptAnswer(const AnswerRow& row, std::string_view answer,
                                        std::optional<ProjectKind> kind = std::nullopt);

/// True when an option gave the answer of `row`.
bool isGiven(const Answers& given, const AnswerRow& row);

/// True when `option` ("--kind", "--name", ...) gives an answer; such an
/// option takes a value.
bool answersQuestion(std::string_view option);

/// What `option` accepts, in German after "erlaubt sind ": for --kind the
/// menu's letters with its words, for --name the name rule in a few words,
/// for --server its two words, for a port the range and the default.
std::string acceptedValues(std::string_view option);

/// Keeps `value` as the answer that `option` gives, once the rule of its
/// row has accepted it; a later value replaces an earlier one. False when
/// the rule rejects it. A port given so must lie in kLowestPort to
/// kHighestPort (or be empty for the default), although a typed one need
/// not.
bool giveAnswer(Answers& given, std::string_view option, std::string_view value);

/// True when at least one answer came as an option.
bool anyAnswerGiven(const Answers& given);
