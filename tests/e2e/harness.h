#pragma once
/// Runs the built projektstart in a fresh temporary folder with answers on
/// standard input and the stand-in npm, npx and rm of tests/support on PATH
/// (see tests/support/standin.sh: each logs its name and arguments, runs
/// STANDIN_SCRIPT_<name> and exits with STANDIN_EXIT_<name>; with
/// STANDIN_NO_APP set, npx lays down no app). The program under test
/// inherits an open file 9 that it must not pass on.

#include <sys/resource.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support.h"

namespace e2e {

using support::concat;
using support::entriesIn;
using support::exists;
using support::freePort;
using support::HeldPort;
using support::isRegularFile;
using support::isSymlink;
using support::makeStandIns;
using support::readFile;
using support::writeFile;

struct RunResult {
  std::string out;
  std::string err;
  int exitStatus = -1;  // -1 when the program did not exit normally
  int endSignal = 0;    // the signal that ended it, or 0
  bool timedOut = false;
};

/// A temporary folder for the project, `path`, removed with everything in it
/// at the end of the test. It lies in a scratch folder of its own, so that
/// the log and the answers beside it stay out of the project.
struct TempDir {
  support::ScratchDir root{"e2e"};
  std::string path;
  TempDir();
};

/// A folder with the three stand-ins, made once per test process.
const std::string& standInDir();

/// How the program is started, beyond its input. Each field has an
/// initializer of its own, so that a designated initializer may leave any
/// out (g++ warns of a missing one otherwise).
struct RunSetup {
  /// Adds to or replaces variables of a small clean environment whose PATH
  /// is the stand-in folder alone and whose STANDIN_LOG is
  /// `cwd`/../commands.log.
  std::map<std::string, std::string> env{};
  std::chrono::milliseconds limit = std::chrono::seconds(20);
  /// A file-size limit (RLIMIT_FSIZE) in bytes, as a shell's ulimit sets it,
  /// with SIGXFSZ at its default: the program itself must turn a write past
  /// the limit into the failure EFBIG, as on a full disk. The stand-ins
  /// inherit it too.
  std::optional<rlim_t> fileSizeLimit{};
  /// An address-space limit (RLIMIT_AS) in bytes.
  std::optional<rlim_t> addressSpaceLimit{};
  /// Shell commands that bash runs before it becomes the program, such as
  /// "ulimit -f 1".
  std::string shellFirst{};
  /// Runs on a thread of its own while the program runs, given its process
  /// id and a flag that turns true once the program and its children have
  /// closed their output. The run's result waits for it, and the process is
  /// reaped only after it has returned, so the id stays the program's.
  std::function<void(pid_t, const std::atomic<bool>& ended)> whileRunning{};
  /// Run as this user and group, with no supplementary groups (only root
  /// may do so). Standard input is opened before.
  std::optional<uid_t> user{};
  std::optional<gid_t> group{};
  /// The program to start; the built projektstart when empty.
  std::string program{};
  /// The arguments after the program's name.
  std::vector<std::string> args{};
  /// Standard input is a pseudo-terminal, without echo, into which the
  /// input is typed at once; "\x04" at the start of a line ends the input
  /// there, as Control-D does.
  bool terminal = false;
};

/// The environment of a run in `cwd` ("NAME=value" each): RunSetup::env
/// over the small clean one that it describes.
std::vector<std::string> environmentOfARun(const std::string& cwd, const std::map<std::string, std::string>& env);

/// Runs the program in `cwd` with `input` on standard input, started as
/// `setup` says; the setup's fields read well as designated initializers,
/// such as `run(dir.path, input, {.env = {{"PATH", tools}}})`.
RunResult run(const std::string& cwd, const std::string& input, const RunSetup& setup = {});

/// The commands that the stand-ins logged for a run in `cwd`, one entry per
/// call, each the program name followed by its arguments.
std::vector<std::vector<std::string>> loggedCommands(const std::string& cwd);

// The program's texts that several test files expect, as it writes them.

/// The prompts: the four menu lines and the menu prompt, the name, the
/// server, a port, and the confirmation of a port in use.
inline const std::string kMenu =
    "Hauptmenü:\n"
    "a) Initialisiere ein kleines Webprojekt ohne nginx (Backend mit Webserver für statische Inhalte)\n"
    "b) Initialisiere ein mittleres Projekt mit React Frontend als PWA und nginx als Proxy\n"
    "c) Initialisiere ein neues React Native Projekt\n"
    "Wähle eine Option (a/b/c): ";
inline const std::string kNamePrompt =
    "Gib den Namen des Projektes ein (nur Kleinbuchstaben, Zahlen und Bindestriche erlaubt): ";
inline const std::string kServerPrompt = "Wähle den Server für das Backend (express/fastify): ";
std::string portPrompt(const std::string& service, long long defaultPort);
inline const std::string kConfirm = "Möchtest du fortfahren? (j/n): ";

/// The messages for a rejected menu choice, name, server and port.
inline const std::string kMenuRejected = "Ungültige Eingabe. Bitte wähle eine gültige Option.\n";
inline const std::string kNameRejected = "Ungültiger Projektname. Bitte gib einen gültigen Namen ein.\n";
inline const std::string kServerRejected = "Ungültige Serverwahl. Bitte wähle 'express' oder 'fastify'.\n";
inline const std::string kPortRejected = "Ungültiger Port. Bitte gib eine gültige Portnummer ein.\n";

/// The stop at the end of input before the dialogue is done.
inline const std::string kNoMoreInput = "Keine weitere Eingabe. Abbruch.\n";

/// The generators' start and success messages.
inline const std::string kSmallStart = "Initialisiere ein kleines Webprojekt...\n";
inline const std::string kSmallDone = "Kleines Webprojekt erfolgreich initialisiert.\n";
inline const std::string kMediumStart = "Initialisiere ein mittleres Projekt...\n";
inline const std::string kMediumDone = "Mittleres Projekt erfolgreich initialisiert.\n";
inline const std::string kReactNativeStart = "Initialisiere ein neues React Native Projekt...\n";

/// What ends a completed run with answer options: an empty line, this
/// heading and the indented commands.
inline const std::string kNextStepsHeading = "\nNächste Schritte im Projektordner:\n";

/// What a run with answer options ends with where a step failed: an empty
/// line, this heading and each failed step, indented, after the next steps.
inline const std::string kFailedHeading = "\nFehlgeschlagene Schritte:\n";

/// The lines of that account, each without its indent, which must be the
/// end of `out`; none when there is no account.
std::vector<std::string> failedSteps(const std::string& out);

/// `out` up to the block of next steps, which must be its end but for the
/// account of failed steps; all of it when there is no such block.
std::string beforeNextSteps(const std::string& out);

/// `out` of a run with options without its progress display: the numbered
/// lines of its steps ("[n/N] …", with the tool's lines folded under a
/// failed one) and the tool lines shown after a step's number ("[n] …"), so
/// that the run's own messages stand as a run without the display says them.
std::string withoutProgress(const std::string& out);

/// A plan of a run with options as a plan without numbers reads: each line's
/// "[n/N]" and chain letter left out, and the line that explains the letters.
std::string planWithoutNumbers(const std::string& out);

/// `out` with both left out: what a run says besides its numbers.
inline std::string plainText(const std::string& out) { return planWithoutNumbers(withoutProgress(out)); }

/// The heading above the files that a run would replace.
inline const std::string kThereHeading = "Schon vorhanden, der Lauf würde ersetzen:\n";

/// The answers of a whole dialogue of `option` for a project named shop-app
/// with `server` and the default ports.
std::string answers(char option, const std::string& server = "express");

}  // namespace e2e
