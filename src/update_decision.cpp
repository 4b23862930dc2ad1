#include "update_decision.h"

#include <array>
#include <set>
#include <utility>

#include "console.h"
#include "json_edit.h"
#include "json_read.h"
#include "json_written_form.h"
#include "merge.h"
#include "sha256.h"

namespace {

using nlohmann::json;

constexpr std::string_view kOursLabel = "deine Fassung";

std::string baseLabel(std::string_view version) {
  return "projektstart " + std::string(version) + ", zuletzt geschrieben";
}

// VS Code reads its task and launch files as JSON with comments; markers
// make them unreadable to it until they are resolved.
bool editorReads(std::string_view path) { return path.starts_with(".vscode/") && path.ends_with(".json"); }

const DiskFile& onDisk(const DiskFiles& disk, const std::string& path) {
  static const DiskFile kMissing;
  auto found = disk.find(path);
  return found == disk.end() ? kMissing : found->second;
}

FileDecision decision(const std::string& path, Outcome outcome, const DiskFile& disk) {
  FileDecision d;
  d.Path = path;
  d.Result = outcome;
  if (disk.State == DiskFile::Kind::Present) d.Before = disk.Bytes;
  if (disk.State == DiskFile::Kind::Unreadable || disk.State == DiskFile::Kind::Refused) {
    d.Notes.push_back(disk.Failure);
  }
  return d;
}

// A path not to be touched: its old record stays, if it has one.
FileDecision refused(const std::string& path, const RecordedFile* was, const DiskFile& disk) {
  FileDecision d = decision(path, Outcome::Refused, disk);
  if (was != nullptr) d.Record = *was;
  return d;
}

RecordedFile record(std::string text, std::optional<json> entries = std::nullopt) {
  return RecordedFile{.Text = std::move(text), .Entries = std::move(entries)};
}

// --------------------------------------------------------------- manifests

// A pointer as an entry's key names it; nothing when it names none, which
// the state's reader refuses and the program never writes.
std::optional<json::json_pointer> pointerOf(const std::string& text) {
  try {
    return json::json_pointer(text);
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

// The names of the members on the way, the last one the entry's own.
std::vector<std::string> namesOf(json::json_pointer pointer) {
  std::vector<std::string> names;
  for (; !pointer.empty(); pointer.pop_back()) names.insert(names.begin(), pointer.back());
  return names;
}

// The value at `pointer`, through objects only; nothing when it is not there.
const json* valueAt(const json& document, const json::json_pointer& pointer) {
  const json* at = &document;
  for (const std::string& name : namesOf(pointer)) {
    if (!at->is_object()) return nullptr;
    auto found = at->find(name);
    if (found == at->end()) return nullptr;
    at = &*found;
  }
  return at;
}

bool sameValue(const json* a, const json* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return *a == *b;
}

// A value as the manifest shows it: a number read from it (a double) in
// its written form, "4000" rather than "4000.0".
std::string shownValue(const json* value) {
  if (value == nullptr) return "keiner";
  if (value->is_number_float()) return writtenNumber(value->get<double>());
  return value->dump();
}

// The entry names as a line shows them: the pointers without the first "/".
std::string entryList(const std::vector<std::string>& pointers) {
  std::string list;
  for (const std::string& pointer : pointers) {
    if (!list.empty()) list += ", ";
    list += pointer.substr(1);
  }
  return list;
}

// The member `pointer` of a record of entries.
const json* entry(const json& entries, const std::string& pointer) {
  auto found = entries.find(pointer);
  return found == entries.end() ? nullptr : &*found;
}

// A manifest merged by key, against the entries as last set in `was` (none
// when it was not recorded, or when adopting).
FileDecision decideManifest(const RenderedFile& now, const RecordedFile* was, const DiskFile& disk, bool adopting) {
  if (disk.State == DiskFile::Kind::Refused) return refused(now.Path, was, disk);
  if (disk.State == DiskFile::Kind::Missing) {
    FileDecision d = decision(now.Path, Outcome::Deleted, disk);
    if (was != nullptr) d.Record = *was;
    return d;
  }
  const json base = was != nullptr && was->Entries ? *was->Entries : json::object();
  if (disk.State == DiskFile::Kind::Unreadable) return decision(now.Path, Outcome::Failed, disk);
  json document;
  if (auto failure = decodeJsonObject(disk.Bytes, document)) {
    FileDecision d = decision(now.Path, Outcome::Failed, disk);
    d.Notes.push_back(*failure);
    return d;
  }

  std::set<std::string> pointers;
  for (const auto& [pointer, value] : now.Entries->items()) pointers.insert(pointer);
  for (const auto& [pointer, value] : base.items()) pointers.insert(pointer);
  // Set in the file's own text: the rest of it, its numbers and line ends
  // above all, stays as the user and the package tools wrote it.
  std::string text = disk.Bytes;
  std::vector<std::string> set;
  std::vector<std::string> removed;
  std::vector<std::string> kept;
  std::vector<std::string> conflicts;
  for (const std::string& pointer : pointers) {
    const std::optional<json::json_pointer> at = pointerOf(pointer);
    if (!at) {
      conflicts.push_back(pointer + ": kein JSON-Zeiger");
      continue;
    }
    const json* theirs = entry(*now.Entries, pointer);
    const json* lastSet = entry(base, pointer);
    const json* ours = valueAt(document, *at);
    if (sameValue(ours, theirs)) continue;
    if (!adopting && !sameValue(ours, lastSet) && !sameValue(theirs, lastSet)) {
      conflicts.push_back(pointer.substr(1) + ": deiner bleibt (" + shownValue(ours) + "), neu wäre " +
                          shownValue(theirs));
      continue;
    }
    if (!adopting && !sameValue(ours, lastSet)) {
      kept.push_back(pointer);
      continue;
    }
    if (setMemberInText(text, namesOf(*at), theirs)) {
      conflicts.push_back(pointer.substr(1) + ": lässt sich nicht setzen, der Weg dorthin ist kein Objekt");
      continue;
    }
    (theirs == nullptr ? removed : set).push_back(pointer);
  }

  Outcome outcome = Outcome::Current;
  if (!conflicts.empty()) {
    outcome = Outcome::Conflicted;
  } else if (!set.empty() || !removed.empty()) {
    outcome = adopting ? Outcome::Differs : Outcome::EntriesSet;
  } else if (!kept.empty()) {
    outcome = Outcome::Kept;
  }
  FileDecision d = decision(now.Path, outcome, disk);
  d.Conflicts = conflicts.size();
  for (std::string& conflict : conflicts) d.Notes.push_back("Eintrag " + std::move(conflict));
  if (!kept.empty()) d.Notes.push_back("deine Einträge: " + entryList(kept));
  std::string written = disk.Bytes;
  if (!set.empty()) d.Notes.push_back((adopting ? "abweichende Einträge: " : "neu gesetzt: ") + entryList(set));
  if (!removed.empty()) d.Notes.push_back("entfernt: " + entryList(removed));
  if (!set.empty() || !removed.empty()) {
    d.Write = text;
    written = std::move(text);
  }
  d.Record = record(std::move(written), *now.Entries);
  return d;
}

// ------------------------------------------------------------ whole texts

FileDecision decideText(const RenderedFile& now, const RecordedFile* was, const DiskFile& disk,
                        const UpdateVersions& versions) {
  const std::string& path = now.Path;
  if (disk.State == DiskFile::Kind::Refused) return refused(path, was, disk);
  if (was == nullptr) {
    if (disk.State == DiskFile::Kind::Missing) {
      FileDecision d = decision(path, Outcome::Created, disk);
      d.Write = now.Text;
      d.Record = record(now.Text);
      return d;
    }
    if (disk.State == DiskFile::Kind::Present && disk.Bytes == now.Text) {
      FileDecision d = decision(path, Outcome::Current, disk);
      d.Record = record(now.Text);
      return d;
    }
    return decision(path, Outcome::NotOurs, disk);
  }
  if (disk.State == DiskFile::Kind::Missing) {
    FileDecision d = decision(path, Outcome::Deleted, disk);
    d.Record = *was;
    return d;
  }
  if (disk.State == DiskFile::Kind::Unreadable) return decision(path, Outcome::Failed, disk);

  const std::string& ours = disk.Bytes;
  const std::string label = theirsLabel(versions.Now, now.Text);
  if (hasConflictMarkers(ours)) {
    FileDecision d = decision(path, Outcome::Unresolved, disk);
    d.Record = *was;
    bool mergedIn = false;
    for (const std::string& each : theirsMarkerLabels(ours)) mergedIn = mergedIn || each == label;
    if (!was->Merge && mergedIn && was->Text != now.Text) {
      d.Record->Merge = OwedMerge{.To = now.Text, .YoursSha256 = {}};
    }
    if (editorReads(path)) d.Notes.emplace_back("VS Code liest die Datei erst ohne die Konfliktmarken wieder");
    return d;
  }
  // An owed merge: resolved, the file stands on the text merged in; put
  // back as the user had it, the merge is owed as before.
  RecordedFile standsOn = *was;
  if (standsOn.Merge) {
    if (sha256Hex(ours) != standsOn.Merge->YoursSha256) standsOn.Text = standsOn.Merge->To;
    standsOn.Merge.reset();
  }
  was = &standsOn;
  if (ours == now.Text) {
    FileDecision d = decision(path, Outcome::Current, disk);
    d.Record = record(now.Text);
    return d;
  }
  if (ours == was->Text) {
    FileDecision d = decision(path, Outcome::Replaced, disk);
    d.Write = now.Text;
    d.Record = record(now.Text);
    return d;
  }
  if (was->Text == now.Text) {
    FileDecision d = decision(path, Outcome::Kept, disk);
    d.Record = *was;
    return d;
  }
  const std::string base = baseLabel(versions.Base);
  MergeResult merged = mergeThreeWay(was->Text, ours, now.Text, {.ours = kOursLabel, .base = base, .theirs = label});
  // A merge that leaves the file as it is found the new text's changes in
  // it already: the user's file is kept.
  Outcome outcome = merged.conflicts > 0 ? Outcome::Conflicted : Outcome::Merged;
  if (merged.text == ours) outcome = Outcome::Kept;
  FileDecision d = decision(path, outcome, disk);
  d.Conflicts = merged.conflicts;
  if (merged.conflicts > 0) {
    d.Notes.push_back(std::to_string(merged.conflicts) + (merged.conflicts == 1 ? " Stelle" : " Stellen") +
                      " markiert");
    if (editorReads(path)) d.Notes.emplace_back("VS Code liest die Datei erst ohne die Konfliktmarken wieder");
  }
  if (merged.text != ours) d.Write = std::move(merged.text);
  d.Record = record(now.Text);
  if (merged.conflicts > 0) {
    d.Record = record(was->Text);
    d.Record->Merge = OwedMerge{.To = now.Text, .YoursSha256 = sha256Hex(ours)};
  }
  return d;
}

FileDecision decideDropped(const std::string& path, const RecordedFile& was, const DiskFile& disk,
                           const OwnPaths& own) {
  if (disk.State == DiskFile::Kind::Refused) return refused(path, nullptr, disk);
  if (!own.contains(path)) {
    FileDecision d = decision(path, Outcome::Refused, disk);
    d.Notes.emplace_back("projektstart schreibt diesen Pfad nicht, update entfernt ihn nie");
    return d;
  }
  if (disk.State == DiskFile::Kind::Missing) return decision(path, Outcome::Gone, disk);
  FileDecision d = decision(path, Outcome::LeftBehind, disk);
  // A manifest edited by key is the package tools' file: it stays.
  if (disk.State == DiskFile::Kind::Present && disk.Bytes == was.Text && !was.Entries) {
    d.Result = Outcome::Removed;
    d.Remove = true;
  }
  return d;
}

}  // namespace

std::string theirsLabel(std::string_view now, std::string_view text) {
  return "projektstart " + std::string(now) + " (" + sha256Hex(text).substr(0, 12) + ")";
}

std::vector<FileDecision> decideUpdate(const std::map<std::string, RecordedFile, std::less<>>& recorded,
                                       const std::vector<RenderedFile>& now, const DiskFiles& disk,
                                       const UpdateVersions& versions, const OwnPaths& own) {
  std::vector<FileDecision> decisions;
  std::set<std::string, std::less<>> written;
  for (const RenderedFile& file : now) {
    written.insert(file.Path);
    auto was = recorded.find(file.Path);
    const RecordedFile* wasFile = was == recorded.end() ? nullptr : &was->second;
    if (file.Entries) {
      decisions.push_back(decideManifest(file, wasFile, onDisk(disk, file.Path), /*adopting=*/false));
    } else {
      decisions.push_back(decideText(file, wasFile, onDisk(disk, file.Path), versions));
    }
  }
  for (const auto& [path, file] : recorded) {
    if (!written.contains(path)) decisions.push_back(decideDropped(path, file, onDisk(disk, path), own));
  }
  return decisions;
}

std::vector<FileDecision> decideAdoption(const std::vector<RenderedFile>& now, const DiskFiles& disk) {
  std::vector<FileDecision> decisions;
  for (const RenderedFile& file : now) {
    const DiskFile& there = onDisk(disk, file.Path);
    if (file.Entries) {
      decisions.push_back(decideManifest(file, nullptr, there, /*adopting=*/true));
      continue;
    }
    Outcome outcome = Outcome::Differs;
    if (there.State == DiskFile::Kind::Missing) outcome = Outcome::Created;
    if (there.State == DiskFile::Kind::Present && there.Bytes == file.Text) outcome = Outcome::Current;
    if (there.State == DiskFile::Kind::Unreadable) outcome = Outcome::Failed;
    if (there.State == DiskFile::Kind::Refused) outcome = Outcome::Refused;
    FileDecision d = decision(file.Path, outcome, there);
    if (outcome != Outcome::Failed && outcome != Outcome::Refused) d.Record = record(file.Text);
    if (outcome == Outcome::Created || outcome == Outcome::Differs) d.Write = file.Text;
    decisions.push_back(std::move(d));
  }
  return decisions;
}

namespace {

constexpr std::array<std::pair<Outcome, std::string_view>, 16> kOutcomeTexts = {{
    {Outcome::Current, "aktuell"},
    {Outcome::Replaced, "ersetzt"},
    {Outcome::EntriesSet, "Einträge gesetzt"},
    {Outcome::Kept, "behalten, von dir geändert"},
    {Outcome::Merged, "zusammengeführt"},
    {Outcome::Conflicted, "Konflikt"},
    {Outcome::Unresolved, "noch Konfliktmarken, bitte auflösen"},
    {Outcome::Deleted, "bleibt gelöscht, von dir entfernt"},
    {Outcome::Created, "neu"},
    {Outcome::NotOurs, "bleibt, deine Datei"},
    {Outcome::Removed, "entfernt, wird nicht mehr geschrieben"},
    {Outcome::LeftBehind, "bleibt, von dir geändert, wird nicht mehr geschrieben"},
    {Outcome::Gone, "schon entfernt, wird nicht mehr geschrieben"},
    {Outcome::Differs, "weicht ab"},
    {Outcome::Failed, "Fehler"},
    {Outcome::Refused, "verweigert, nichts geschrieben"},
}};

}  // namespace

std::string decisionLine(const FileDecision& decision) {
  std::string line = "  ";
  for (const auto& [outcome, text] : kOutcomeTexts) {
    if (outcome == decision.Result) line += text;
  }
  line += ": ";
  line += escapeControls(decision.Path);
  if (!decision.Notes.empty()) {
    line += " (";
    for (std::size_t i = 0; i < decision.Notes.size(); ++i) {
      if (i > 0) line += "; ";
      line += escapeControls(decision.Notes[i]);
    }
    line += ')';
  }
  line += '\n';
  return line;
}

bool changesDisk(const FileDecision& decision) { return decision.Write.has_value() || decision.Remove; }
