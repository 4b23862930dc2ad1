#include "update.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "adoption_hint.h"
#include "diff.h"
#include "disk.h"
#include "exit_status.h"
#include "link_free.h"
#include "options.h"
#include "path_seen.h"
#include "rendering.h"
#include "replace_file.h"
#include "state.h"
#include "stopping.h"
#include "usage.h"

namespace {

const std::string kStatePath(kStateFileName);

// What the update writes to standard output. Its first words (what it
// will do) must arrive before it changes anything; a later line that cannot
// be written ends the update with ExitOutputFailed once it is done.
struct Report {
  Failure failure;

  void say(std::string_view text) {
    if (auto problem = writeAllBytes(1, text, "standard output"); problem && !failure) failure = problem;
  }
};

Report* report = nullptr;  // of the update that runs; one at a time

void say(std::string_view text) { report->say(text); }

// What is on disk at `path` now. `seen`, when given, gets what a status
// query saw just before the read: the file an update replaces only while
// it is still that file, since the user may save it while the update shows
// its diffs and waits for an answer. A path reached through a link is not
// read at all.
DiskFile readDisk(const std::string& path, PathSeen* seen = nullptr) {
  DiskFile file;
  if (auto link = notTheProjectsAlone(path)) {
    file.State = DiskFile::Kind::Refused;
    file.Failure = *link;
    return file;
  }
  if (seen != nullptr) *seen = lookAt(path);
  if (isMissing(path)) return file;
  if (auto failure = readWholeFile(path, file.Bytes)) {
    file.State = DiskFile::Kind::Unreadable;
    file.Bytes.clear();
    file.Failure = *failure;
  } else {
    file.State = DiskFile::Kind::Present;
  }
  return file;
}

// A diff as the terminal shows it: each line's control characters escaped
// but the tab, and the carriage return of a CRLF line end, which patch
// needs to apply it.
std::string shownDiff(std::string_view diff) {
  std::string shown;
  for (std::string_view line : splitLines(diff)) {
    std::string_view ending;
    if (line.ends_with("\r\n")) {
      ending = line.substr(line.size() - 2);
    } else if (line.ends_with('\n')) {
      ending = line.substr(line.size() - 1);
    }
    line.remove_suffix(ending.size());
    for (std::size_t tab; (tab = line.find('\t')) != std::string_view::npos; line.remove_prefix(tab + 1)) {
      shown += escapeControls(line.substr(0, tab));
      shown += '\t';
    }
    shown += escapeControls(line);
    shown += ending;
  }
  return shown;
}

// The diff of what the decision changes, from the file on disk to what it
// would hold.
std::string diffOf(const FileDecision& d) {
  const std::string from = d.Result == Outcome::Created ? "/dev/null" : "a/" + d.Path;
  const std::string to = d.Remove ? "/dev/null" : "b/" + d.Path;
  return shownDiff(unifiedDiff(d.Before, d.Remove ? std::string() : d.Write.value_or(d.Before), from, to));
}

std::string allDiffs(const std::vector<FileDecision>& decisions) {
  std::string text;
  for (const FileDecision& d : decisions) {
    if (changesDisk(d)) text += diffOf(d);
  }
  return text;
}

bool isConflict(const FileDecision& d) { return d.Result == Outcome::Conflicted || d.Result == Outcome::Unresolved; }

bool askYes(LineReader& reader, std::string_view question) {
  say(question);
  return lowerTrim(readLine(reader)) == "j";
}

// Why there is nothing to update, and the adoption with the answers the
// project's files tell.
std::string noState() {
  return "Kein .projektstart.json in diesem Ordner: Das Projekt wurde ohne Antwort-Optionen oder von einer "
         "älteren\nFassung angelegt, update weiß nicht, was projektstart geschrieben hat. Übernehmen mit den "
         "Antworten von\ndamals, wie sie die Dateien zeigen (--dry-run zeigt vorher, was abweicht):\n  " +
         escapeControls(adoptionCommand()) + "\n";
}

// The files from which an adoption learns the answers: without them the
// folder holds no project of the program's to adopt.
constexpr std::array<std::string_view, 2> kProjectFiles = {"docker-compose.yml", "backend/src/index.ts"};

Failure notAProject() {
  for (std::string_view path : kProjectFiles) {
    const std::string name(path);
    if (linkOnTheWay(name) || lookAt(name).What != PathSeen::Kind::File) {
      return "In diesem Ordner liegt kein Projekt von projektstart (" + name +
             " fehlt): --adopt übernimmt nur ein Projekt, das projektstart angelegt hat. Nichts wurde geschrieben.\n";
    }
  }
  return std::nullopt;
}

constexpr std::string_view kChangedMeanwhile =
    "die Datei hat sich geändert, seit update sie gelesen hat; sie bleibt, wie sie ist";

// Writes one decision; the failure, if any. `seen` is what was there when
// the decision was made. A file that changed meanwhile stays as the user
// saved it, and that is a failure too: the state keeps its old record.
Failure apply(const FileDecision& d, const RecordedFile* was, const PathSeen& seen) {
  // What the project holds now decides: a link may have been put there.
  if (auto link = notTheProjectsAlone(d.Path)) return link;
  if (d.Remove) {
    // Only as it was written: the user may have changed it since.
    const DiskFile now = readDisk(d.Path);
    if (now.State == DiskFile::Kind::Missing) return std::nullopt;
    if (now.State != DiskFile::Kind::Present || was == nullptr || now.Bytes != was->Text) {
      return std::string(kChangedMeanwhile);
    }
    if (::unlink(d.Path.c_str()) != 0 && errno != ENOENT) {
      return "unlink " + d.Path + ": " + std::strerror(errno);
    }
    return std::nullopt;
  }
  if (!d.Write) return std::nullopt;
  if (d.Result == Outcome::Created) {
    const std::size_t slash = d.Path.rfind('/');
    if (slash != std::string::npos) {
      if (auto failure = makeDirectories(d.Path.substr(0, slash))) return failure;
    }
    NewFile file;
    if (auto failure = openNewFile(d.Path, 0644, file)) return failure;
    if (auto failure = writeAllBytes(file.fd, *d.Write, d.Path)) {
      abandonNewFile(file);
      return failure;
    }
    if (auto failure = publishNewFile(file, d.Path)) return failure;
    // A file that appeared at the name meanwhile is kept instead.
    std::string there;
    if (readWholeFile(d.Path, there) || there != *d.Write) {
      return std::string("die Datei ist entstanden, seit update den Ordner gelesen hat; sie bleibt, wie sie ist");
    }
    return std::nullopt;
  }
  bool refused = false;
  if (auto failure = replaceSeenFileWhole(d.Path, *d.Write, seen, refused)) return failure;
  if (refused) return std::string(kChangedMeanwhile);
  return std::nullopt;
}

// The asking of an adoption: each file that differs is replaced with
// --overwrite, or when the user says so on a terminal; otherwise it is kept
// and recorded as the user's change of what is written now.
void chooseAdopted(LineReader& reader, const UpdateRequest& request, std::vector<FileDecision>& decisions) {
  for (FileDecision& d : decisions) {
    if (d.Result != Outcome::Differs) continue;
    bool replace = request.Overwrite;
    if (!replace && request.Terminal && !request.Yes) {
      say(diffOf(d));
      replace = askYes(reader, escapeControls(d.Path) + " durch die Fassung von projektstart ersetzen? (j/N): ");
    }
    if (replace) {
      d.Result = Outcome::Replaced;
      continue;
    }
    d.Result = Outcome::Kept;
    d.Write.reset();
    // A manifest is recorded as it is, its entries as written now.
    if (d.Record && d.Record->Entries) d.Record->Text = d.Before;
  }
}

// Every path that the templates of this program write for some answers:
// of these alone an update removes one. (No version before wrote another.)
OwnPaths ownPaths(const ProjectSteps& project, std::string_view root) {
  OwnPaths own;
  for (const ProjectKind kind : {ProjectKind::SmallWeb, ProjectKind::Medium}) {
    for (const std::string_view server : kServers) {
      for (const std::string_view frontend : kFrontendTools) {
        for (const std::string_view manager : kPackageManagers) {
          Choice choice{.Kind = kind, .Settings = {}};
          choice.Settings.Manager = manager;
          // Not assigned from a literal: g++ -O3 warns there of an overlap
          // that cannot happen (-Wrestrict).
          choice.Settings.DirName = std::string(1, 'x');
          choice.Settings.ServerChoice = server;
          choice.Settings.BackendPort = 1;
          choice.Settings.NginxPort = 2;
          choice.Settings.FrontendPort = 3;
          choice.Settings.Frontend = frontend;
          Failure ignored;
          for (const RenderedFile& file : renderSteps(project(choice), root, ignored)) {
            own.insert(file.Path);
          }
        }
      }
    }
  }
  // Never the repository's files nor the state itself, whatever a template says.
  std::erase_if(own, [](const std::string& path) {
    return path == kStateFileName || path == ".git" || path.starts_with(".git/");
  });
  return own;
}

// The answers and the state to work from, or the status with which the
// update ends before it has any.
std::optional<int> readProject(LineReader& reader, const UpdateRequest& request, ProjectState& state, Choice& choice) {
  const std::string version(programVersion());
  if (auto link = linkOnTheWay(kStatePath)) {
    say("Fehler: " + escapeControls(*link) +
        ": update liest und schreibt den Zustand nur als eigene Datei im Projekt. Nichts wurde geändert.\n");
    return ExitStopped;
  }
  const bool stateThere = !isMissing(kStatePath);
  if (!stateThere) {
    if (auto above = enclosingProject()) {
      say("Kein .projektstart.json in diesem Ordner, aber in „" + escapeControls(*above) +
          "“: Dort liegt das Projekt, projektstart update bitte dort starten.\n");
      return ExitStopped;
    }
  }
  if (request.Adopt) {
    if (stateThere) {
      say("Dieses Projekt hat schon ein .projektstart.json: projektstart update hält es aktuell.\n");
      return ExitStopped;
    }
    if (auto missing = notAProject()) {
      say(*missing);
      return ExitStopped;
    }
    Failure misuse;
    auto given = runDialogue(reader, request.Given, request.Yes, misuse);
    if (misuse) {
      writeError(*misuse);
      writeError(kSeeHelp);
      return ExitUsage;
    }
    if (!given) {
      say(kNoMoreInput);
      return ExitStopped;
    }
    choice = *given;
    choice.Settings.OptionRun = true;
    return std::nullopt;
  }
  if (!stateThere) {
    say(noState());
    return ExitStopped;
  }
  std::string text;
  Failure failure = readWholeFile(kStatePath, text);
  if (!failure) failure = readStateText(text, state);
  if (!state.Version.empty() && compareVersions(state.Version, version) > 0) {
    say("Dieses Projekt hat projektstart " + state.Version + " zuletzt aktualisiert, dies ist projektstart " + version +
        ": update geht nicht zu einer älteren Fassung zurück. Bitte projektstart " + state.Version +
        " oder neuer nehmen.\n");
    return ExitStopped;
  }
  if (failure) {
    say("Fehler beim Lesen von .projektstart.json: " + escapeControls(*failure) + "\nNichts wurde geändert.\n");
    return ExitStopped;
  }
  choice = state.Chosen;
  // A state is a run's with answer options, whose texts the update renders.
  choice.Settings.OptionRun = true;
  return std::nullopt;
}

// Writes what the decisions call for, each file on its own: one that fails
// is reported and the others are written (with --strict the update stops
// there). True when every file was written.
bool writeDecisions(const std::vector<FileDecision>& decisions, const ProjectState& state,
                    std::map<std::string, PathSeen, std::less<>>& seen, const UpdateRequest& request,
                    const std::function<void()>& afterEachFile) {
  bool failed = false;
  for (const FileDecision& d : decisions) {
    if (d.Result == Outcome::Failed) {
      failed = true;
      if (request.Strict) break;
      continue;
    }
    if (!changesDisk(d)) continue;
    auto was = state.Files.find(d.Path);
    if (auto problem = apply(d, was == state.Files.end() ? nullptr : &was->second, seen[d.Path])) {
      say("Fehler beim Schreiben von " + escapeControls(d.Path) + ": " + escapeControls(*problem) + "\n");
      failed = true;
      if (request.Strict) break;
      continue;
    }
    if (afterEachFile) afterEachFile();
  }
  return !failed;
}

int update(LineReader& reader, const UpdateRequest& request, const ProjectSteps& project,
           const std::function<void()>& afterEachFile) {
  const std::string version(programVersion());
  ProjectState state;
  Choice choice;
  if (auto status = readProject(reader, request, state, choice)) return *status;
  if (choice.Kind == ProjectKind::ReactNative) {
    say("In einem React-Native-Projekt schreibt projektstart keine eigene Datei: nichts zu tun.\n");
    return ExitSuccess;
  }

  // The editor's files are written below the working directory by its
  // absolute path; without it they could not be rendered.
  std::string root;
  Failure failure = currentFolder(root);
  if (failure) {
    say("Fehler beim Erzeugen der Dateien: " + escapeControls(*failure) + "\nNichts wurde geändert.\n");
    return ExitStopped;
  }
  const std::vector<RenderedFile> now = renderSteps(project(choice), root, failure, state.Untaken);
  if (failure) {
    say("Fehler beim Erzeugen der Dateien: " + escapeControls(*failure) + "\nNichts wurde geändert.\n");
    return ExitStopped;
  }
  DiskFiles disk;
  std::map<std::string, PathSeen, std::less<>> seen;
  for (const RenderedFile& file : now) disk.emplace(file.Path, readDisk(file.Path, &seen[file.Path]));
  for (const auto& [path, file] : state.Files) {
    if (!disk.contains(path)) disk.emplace(path, readDisk(path, &seen[path]));
  }
  std::vector<FileDecision> decisions =
      request.Adopt
          ? decideAdoption(now, disk)
          : decideUpdate(state.Files, now, disk, {.Base = state.Version, .Now = version}, ownPaths(project, root));

  std::string lines;
  bool changes = false;
  bool unsettled = false;  // conflict markers left, or a path refused
  for (const FileDecision& d : decisions) {
    lines += decisionLine(d);
    changes = changes || changesDisk(d);
    unsettled = unsettled || isConflict(d) || d.Result == Outcome::Refused;
  }

  if (request.Check) {
    std::string verdict = "Das Projekt ist aktuell.\n";
    if (unsettled) verdict = "Erst aufzulösen: noch Konfliktmarken oder verweigerte Pfade (siehe oben).\n";
    if (changes) verdict = "Ein Update ist verfügbar: projektstart update --dry-run zeigt es.\n";
    showOrStop(lines + verdict);
    return changes ? ExitUpdateAvailable : unsettled ? ExitStopped : ExitSuccess;
  }
  const std::string heading = request.Adopt ? "Übernahme durch projektstart " + version
                                            : "Update von projektstart " + state.Version + " auf " + version;
  if (request.DryRun) {
    showOrStop(heading + " (nichts wird geschrieben):\n" + lines + allDiffs(decisions));
    return ExitSuccess;
  }
  // What the update will do must be seen before it does it.
  showOrStop(heading + ":\n" + lines);

  if (request.Adopt) {
    chooseAdopted(reader, request, decisions);
  } else if (changes && !request.Yes) {
    if (!request.Terminal) {
      writeError(
          "projektstart: Abbruch, nichts wurde geändert; mit --yes schreibt update, --dry-run zeigt die "
          "Unterschiede.\n");
      return ExitStopped;
    }
    say(allDiffs(decisions));
    if (!askYes(reader, "Jetzt so aktualisieren? (j/N): ")) {
      say("Abbruch: nichts wurde geändert.\n");
      return ExitStopped;
    }
  }

  if (!writeDecisions(decisions, state, seen, request, afterEachFile)) {
    say("Nicht jede Datei wurde geschrieben; .projektstart.json bleibt, wie es war. Nach dem Beheben "
        "projektstart update noch einmal starten.\n");
    return request.Strict ? ExitStepFailed : ExitStopped;
  }

  ProjectState next{.Version = version, .Chosen = choice, .Files = {}, .Untaken = state.Untaken};
  for (FileDecision& d : decisions) {
    if (d.Record) next.Files.emplace(d.Path, std::move(*d.Record));
  }
  if (auto problem = writeStateFile(next)) {
    say("Fehler beim Schreiben von .projektstart.json: " + escapeControls(*problem) + "\n");
    return request.Strict ? ExitStepFailed : ExitStopped;
  }

  std::string conflicts;
  std::string refusals;
  for (const FileDecision& d : decisions) {
    if (isConflict(d)) conflicts += "  " + escapeControls(d.Path) + "\n";
    if (d.Result == Outcome::Refused) refusals += "  " + escapeControls(d.Path) + "\n";
  }
  if (!refusals.empty()) {
    say("Nicht angerührt, weil update dort nichts schreiben oder entfernen darf:\n" + refusals);
  }
  if (!conflicts.empty()) {
    say("Konflikte, bitte auflösen (zwischen <<<<<<< und >>>>>>>, dann die Marken entfernen):\n" + conflicts);
  }
  if (!conflicts.empty() || !refusals.empty()) return ExitStopped;
  if (request.Adopt) {
    say("Übernommen: .projektstart.json geschrieben.\n");
  } else {
    say(changes ? "Projekt aktualisiert.\n" : "Das Projekt ist aktuell.\n");
  }
  return ExitSuccess;
}

}  // namespace

int runUpdate(LineReader& reader, const UpdateRequest& request, const ProjectSteps& project,
              const std::function<void()>& afterEachFile) {
  Report output;
  report = &output;
  const int status = update(reader, request, project, afterEachFile);
  report = nullptr;
  if (output.failure) {
    writeError("projektstart: die Ausgabe ließ sich nicht schreiben: " + escapeControls(*output.failure) + "\n");
    return ExitOutputFailed;
  }
  return status;
}
