#include "update.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "adoption_hint.h"
#include "disk.h"
#include "exit_status.h"
#include "merge.h"
#include "options.h"
#include "path_seen.h"
#include "rendering.h"
#include "replace_file.h"
#include "state.h"
#include "usage.h"

namespace {

const std::string kStatePath(kStateFileName);

// What is on disk at `path` now. `seen`, when given, gets what a status
// query saw just before the read: the file an update replaces only while
// it is still that file, since the user may save it while the update shows
// its diffs and waits for an answer.
DiskFile readDisk(const std::string& path, PathSeen* seen = nullptr) {
  DiskFile file;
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

Failure currentDirectory(std::string& dir) {
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return std::string("getcwd: ") + std::strerror(errno);
    buffer.resize(buffer.size() * 2);
  }
  dir = buffer.data();
  return std::nullopt;
}

// The diff of what the decision changes, from the file on disk to what it
// would hold.
std::string diffOf(const FileDecision& d) {
  const std::string from = d.Result == Outcome::Created ? "/dev/null" : "a/" + d.Path;
  const std::string to = d.Remove ? "/dev/null" : "b/" + d.Path;
  return unifiedDiff(d.Before, d.Remove ? std::string() : d.Write.value_or(d.Before), from, to);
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
  writeOut(question);
  return lowerTrim(readLine(reader)) == "j";
}

// Why there is nothing to update, and the adoption with the answers the
// project's files tell.
std::string noState() {
  return "Kein .projektstart.json in diesem Ordner: Das Projekt wurde ohne Antwort-Optionen oder von einer "
         "älteren\nFassung angelegt, update weiß nicht, was projektstart geschrieben hat. Übernehmen mit den "
         "Antworten von\ndamals, wie sie die Dateien zeigen (--dry-run zeigt vorher, was abweicht):\n  " +
         adoptionCommand() + "\n";
}

// Writes one decision; the failure, if any. `seen` is what was there when
// the decision was made.
Failure apply(const FileDecision& d, const RecordedFile* was, const PathSeen& seen) {
  if (d.Remove) {
    // Only as it was written: the user may have changed it since.
    const DiskFile now = readDisk(d.Path);
    if (now.State != DiskFile::Kind::Present || was == nullptr || now.Bytes != was->Text) return std::nullopt;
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
    return publishNewFile(file, d.Path);
  }
  bool refused = false;
  if (auto failure = replaceSeenFileWhole(d.Path, *d.Write, seen, refused)) return failure;
  if (refused) return std::string("die Datei hat sich geändert, seit update sie gelesen hat; sie bleibt, wie sie ist");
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
      writeOut(diffOf(d));
      replace = askYes(reader, d.Path + " durch die Fassung von projektstart ersetzen? (j/N): ");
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

}  // namespace

int runUpdate(LineReader& reader, const UpdateRequest& request, const ProjectSteps& project,
              const std::function<void()>& afterEachFile) {
  const std::string version(programVersion());
  const bool stateThere = !isMissing(kStatePath);
  ProjectState state;
  Choice choice;

  if (!stateThere) {
    if (auto above = enclosingProject()) {
      writeOut("Kein .projektstart.json in diesem Ordner, aber in „" + *above +
               "“: Dort liegt das Projekt, projektstart update bitte dort starten.\n");
      return ExitStopped;
    }
  }
  if (request.Adopt) {
    if (stateThere) {
      writeOut("Dieses Projekt hat schon ein .projektstart.json: projektstart update hält es aktuell.\n");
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
      writeOut(kNoMoreInput);
      return ExitStopped;
    }
    choice = *given;
  } else {
    if (!stateThere) {
      writeOut(noState());
      return ExitStopped;
    }
    std::string text;
    Failure failure = readWholeFile(kStatePath, text);
    if (!failure) failure = readStateText(text, state);
    if (!state.Version.empty() && compareVersions(state.Version, version) > 0) {
      writeOut("Dieses Projekt hat projektstart " + state.Version + " zuletzt aktualisiert, dies ist projektstart " +
               version + ": update geht nicht zu einer älteren Fassung zurück. Bitte projektstart " + state.Version +
               " oder neuer nehmen.\n");
      return ExitStopped;
    }
    if (failure) {
      writeOut("Fehler beim Lesen von .projektstart.json: " + *failure + "\nNichts wurde geändert.\n");
      return ExitStopped;
    }
    choice = state.Answers;
  }
  if (choice.Kind == ProjectKind::ReactNative) {
    writeOut("In einem React-Native-Projekt schreibt projektstart keine eigene Datei: nichts zu tun.\n");
    return ExitSuccess;
  }

  // The editor's files are written below the working directory by its
  // absolute path; without it they could not be rendered.
  std::string root;
  Failure failure = currentDirectory(root);
  if (failure) {
    writeOut("Fehler beim Erzeugen der Dateien: " + *failure + "\nNichts wurde geändert.\n");
    return ExitStopped;
  }
  const std::vector<RenderedFile> now = renderSteps([&](Steps& steps) { project(steps, choice); }, root, failure);
  if (failure) {
    writeOut("Fehler beim Erzeugen der Dateien: " + *failure + "\nNichts wurde geändert.\n");
    return ExitStopped;
  }
  DiskFiles disk;
  std::map<std::string, PathSeen, std::less<>> seen;
  for (const RenderedFile& file : now) disk.emplace(file.Path, readDisk(file.Path, &seen[file.Path]));
  for (const auto& [path, file] : state.Files) {
    if (!disk.contains(path)) disk.emplace(path, readDisk(path, &seen[path]));
  }
  std::vector<FileDecision> decisions =
      request.Adopt ? decideAdoption(now, disk)
                    : decideUpdate(state.Files, now, disk, {.Base = state.Version, .Now = version});

  std::string lines;
  for (const FileDecision& d : decisions) lines += decisionLine(d);
  bool changes = false;
  for (const FileDecision& d : decisions) changes = changes || changesDisk(d);

  if (request.Check) {
    showOrStop(lines + (changes ? "Ein Update ist verfügbar: projektstart update --dry-run zeigt es.\n"
                                : "Das Projekt ist aktuell.\n"));
    return changes ? ExitUpdateAvailable : ExitSuccess;
  }
  const std::string heading = request.Adopt ? "Übernahme durch projektstart " + version
                                            : "Update von projektstart " + state.Version + " auf " + version;
  if (request.DryRun) {
    showOrStop(heading + " (nichts wird geschrieben):\n" + lines + allDiffs(decisions));
    return ExitSuccess;
  }
  writeOut(heading + ":\n" + lines);

  if (request.Adopt) {
    chooseAdopted(reader, request, decisions);
  } else if (changes && !request.Yes) {
    if (!request.Terminal) {
      writeError(
          "projektstart: Abbruch, nichts wurde geändert; mit --yes schreibt update, --dry-run zeigt die "
          "Unterschiede.\n");
      return ExitStopped;
    }
    writeOut(allDiffs(decisions));
    if (!askYes(reader, "Jetzt so aktualisieren? (j/N): ")) {
      writeOut("Abbruch: nichts wurde geändert.\n");
      return ExitStopped;
    }
  }

  // Each file on its own: one that fails is reported and the others are
  // written (with --strict the update stops there), but the state then
  // stays as it was.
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
      writeOut("Fehler beim Schreiben von " + d.Path + ": " + *problem + "\n");
      failed = true;
      if (request.Strict) break;
      continue;
    }
    if (afterEachFile) afterEachFile();
  }
  if (failed) {
    writeOut(
        "Nicht jede Datei wurde geschrieben; .projektstart.json bleibt, wie es war. Nach dem Beheben "
        "projektstart update noch einmal starten.\n");
    return request.Strict ? ExitStepFailed : ExitStopped;
  }

  ProjectState next;
  next.Version = version;
  next.Answers = choice;
  for (FileDecision& d : decisions) {
    if (d.Record) next.Files.emplace(d.Path, std::move(*d.Record));
  }
  const std::string text = stateText(next);
  if (readDisk(kStatePath).Bytes != text) {
    if (auto problem = replaceFileWhole(kStatePath, text)) {
      writeOut("Fehler beim Schreiben von .projektstart.json: " + *problem + "\n");
      return request.Strict ? ExitStepFailed : ExitStopped;
    }
  }

  std::string conflicts;
  for (const FileDecision& d : decisions) {
    if (isConflict(d)) conflicts += "  " + d.Path + "\n";
  }
  if (!conflicts.empty()) {
    writeOut("Konflikte, bitte auflösen (zwischen <<<<<<< und >>>>>>>, dann die Marken entfernen):\n" + conflicts);
    return ExitStopped;
  }
  if (request.Adopt) {
    writeOut("Übernommen: .projektstart.json geschrieben.\n");
  } else {
    writeOut(changes ? "Projekt aktualisiert.\n" : "Das Projekt ist aktuell.\n");
  }
  return ExitSuccess;
}

Failure writeRunState(const Choice& choice, const std::vector<RenderedFile>& written) {
  ProjectState next;
  next.Version = std::string(programVersion());
  next.Answers = choice;
  // A run again in a project of the same answers: what it left alone keeps
  // its record.
  std::string text;
  ProjectState earlier;
  if (!readWholeFile(kStatePath, text) && !readStateText(text, earlier) && earlier.Answers.Kind == choice.Kind &&
      stateText({.Answers = earlier.Answers}) == stateText({.Answers = choice})) {
    next.Files = std::move(earlier.Files);
  }
  for (const RenderedFile& file : written) {
    next.Files[file.Path] = RecordedFile{.Text = file.Text, .Entries = file.Entries};
  }
  return replaceFileWhole(kStatePath, stateText(next));
}
