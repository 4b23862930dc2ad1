/*
 * Checks the decisions an update makes for a project's files, with recorded state, disk contents
 * and newly rendered files all passed in as values. Most tests build these three inputs, call
 * decideUpdate and compare the outcome, the bytes to write, the removal flag and the record that
 * goes into the next state. Text files are judged as a whole or merged line by line, while
 * manifests are judged entry by entry against the entries the program sets. Adoption goes through
 * decideAdoption, which gets no recorded state. The wording of the printed lines is checked
 * through decisionLine.
 */
#include "update_decision.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "json_written_form.h"
#include "sha256.h"

namespace {

using nlohmann::json;

// The helper conflict() below spells out both numbers in its markers, so a change here has to be
// made there too.
const UpdateVersions kVersions{.Base = "0.1.0", .Now = "0.2.0"};
// The paths the program writes in some version.
const OwnPaths kOwn = {
    "f", "a", "z", "new", "dropped", ".vscode/tasks.json", "docker-compose.yml", "frontend/package.json"};

// A default DiskFile stands for a file that is not there. Its Bytes are empty, which is also what
// Before is expected to hold for it.
DiskFile missing() { return {}; }
DiskFile present(std::string bytes) { return {.State = DiskFile::Kind::Present, .Bytes = std::move(bytes)}; }
// What this leads to depends on the state: Failed for a recorded path, NotOurs for a path that is
// new in this version, since something of the user's is in the way.
DiskFile unreadable() { return {.State = DiskFile::Kind::Unreadable, .Failure = "f: Ist ein Verzeichnis"}; }
// Unlike an unreadable file, this one is expected to give Refused whether or not the path is
// recorded or still written.
DiskFile throughLink() { return {.State = DiskFile::Kind::Refused, .Failure = "f ist ein symbolischer Link"}; }

// The conflict as the update marks it in a file.
std::string conflict(std::string_view ours, std::string_view base, std::string_view theirs,
                     std::string_view theirsText) {
  // Each part has to bring its own line end, because the next marker follows it directly. The
  // label gets the whole new text, not only the lines in conflict, so callers pass both.
  return "<<<<<<< deine Fassung\n" + std::string(ours) + "||||||| projektstart 0.1.0, zuletzt geschrieben\n" +
         std::string(base) + "=======\n" + std::string(theirs) + ">>>>>>> " + theirsLabel("0.2.0", theirsText) + "\n";
}

// One file of a project: what the state recorded, what is on disk, what the
// program writes now (nothing when it no longer writes the file).
struct TextCase {
  // The cases below fill these fields by position and leave out the trailing ones, so a new field
  // belongs at the end and needs a default.
  std::string_view name;
  // Nothing here means that the state does not know the path, which makes the file new in this
  // version.
  std::optional<std::string> was;
  DiskFile disk;
  std::optional<std::string> now;
  Outcome outcome;
  std::optional<std::string> write;
  bool remove = false;
  std::optional<std::string> record;  // nothing: the state drops the path
  std::size_t conflicts = 0;
  std::optional<std::string> owedTo = {};  // the record owes the merge of this text
  std::optional<OwedMerge> wasOwed = {};   // the recorded file owed a merge
};

const std::string kBase = "1\n2\n3\n4\n5\n";
const std::string kTemplateChanged = "1\n2\n3\n4\nFIVE\n";
const std::string kUserChanged = "ONE\n2\n3\n4\n5\n";
// Another tool's markers, with other labels and no base part. They have to be noticed even when
// the program's own text has not changed.
const std::string kMarked = "x\n<<<<<<< HEAD\na\n=======\nb\n>>>>>>> other\n";

TEST(UpdatePlan, DecidesEachTextFileByWhoChangedIt) {
  const std::string bothChanged = "1\n2\n3\n4\nfive\n";
  const std::string conflicted = "1\n2\n3\n4\n" + conflict("five\n", "5\n", "FIVE\n", kTemplateChanged);
  // The same bytes as conflicted. The cases differ only in the state: here no merge is recorded as
  // owed, so the file's markers alone must tell that this text was being merged in.
  const std::string mergedIn = "1\n2\n3\n4\n" + conflict("five\n", "5\n", "FIVE\n", kTemplateChanged);
  // Holds no markers and is not the text from before the merge either, so the owed merge counts as
  // done: the record moves on to the new text and owes nothing more.
  const std::string resolved = "1\n2\n3\n4\nfive and FIVE\n";
  // The hash is of the user's file before the merge was marked in it. When the disk holds those
  // bytes again, as bothChanged, the markers were undone rather than resolved, and the same
  // conflict is written once more.
  const OwedMerge owed{.To = kTemplateChanged, .YoursSha256 = sha256Hex(bothChanged)};
  // The record is the base of the next update. It moves to the new text once that text is in the
  // file or merged into it, but stays at kBase while a merge is open, so the next run can still
  // compare with the text both sides started from. An unresolved file has a conflict count of 0,
  // since this run marks nothing new.
  const std::vector<TextCase> cases = {
      {"unchanged since written, new text", kBase, present(kBase), kTemplateChanged, Outcome::Replaced,
       kTemplateChanged, false, kTemplateChanged},
      {"unchanged since written, same text", kBase, present(kBase), kBase, Outcome::Current, std::nullopt, false,
       kBase},
      {"changed by the user only", kBase, present(kUserChanged), kBase, Outcome::Kept, std::nullopt, false, kBase},
      {"changed by both, apart", kBase, present(kUserChanged), kTemplateChanged, Outcome::Merged,
       "ONE\n2\n3\n4\nFIVE\n", false, kTemplateChanged},
      {"changed by both, the same line: the merge is owed", kBase, present(bothChanged), kTemplateChanged,
       Outcome::Conflicted, conflicted, false, kBase, 1, kTemplateChanged},
      {"the user made the new version's change", kBase, present(kTemplateChanged), kTemplateChanged, Outcome::Current,
       std::nullopt, false, kTemplateChanged},
      {"the file holds the merge already", kBase, present("ONE\n2\n3\n4\nFIVE\n"), "1\n2\n3\n4\nFIVE\n", Outcome::Kept,
       std::nullopt, false, kTemplateChanged},
      {"deleted by the user", kBase, missing(), kTemplateChanged, Outcome::Deleted, std::nullopt, false, kBase},
      {"new in this version", std::nullopt, missing(), kBase, Outcome::Created, kBase, false, kBase},
      {"new in this version, the user's file there", std::nullopt, present(kUserChanged), kBase, Outcome::NotOurs,
       std::nullopt, false, std::nullopt},
      {"new in this version, an equal file there", std::nullopt, present(kBase), kBase, Outcome::Current, std::nullopt,
       false, kBase},
      {"new in this version, a folder there", std::nullopt, unreadable(), kBase, Outcome::NotOurs, std::nullopt, false,
       std::nullopt},
      {"no longer written, unchanged", kBase, present(kBase), std::nullopt, Outcome::Removed, std::nullopt, true,
       std::nullopt},
      {"no longer written, changed", kBase, present(kUserChanged), std::nullopt, Outcome::LeftBehind, std::nullopt,
       false, std::nullopt},
      {"no longer written, already gone", kBase, missing(), std::nullopt, Outcome::Gone, std::nullopt, false,
       std::nullopt},
      {"markers of another merge, new text", kBase, present(kMarked), kTemplateChanged, Outcome::Unresolved,
       std::nullopt, false, kBase},
      {"markers of another merge, same text", kBase, present(kMarked), kBase, Outcome::Unresolved, std::nullopt, false,
       kBase},
      {"markers of merging in this very text, of an update that wrote no state", kBase, present(mergedIn),
       kTemplateChanged, Outcome::Unresolved, std::nullopt, false, kBase, 0, kTemplateChanged},
      {"an owed merge, still marked", kBase, present(conflicted), kTemplateChanged, Outcome::Unresolved, std::nullopt,
       false, kBase, 0, kTemplateChanged, owed},
      {"an owed merge, resolved", kBase, present(resolved), kTemplateChanged, Outcome::Kept, std::nullopt, false,
       kTemplateChanged, 0, std::nullopt, owed},
      {"an owed merge, the file put back as it was before", kBase, present(bothChanged), kTemplateChanged,
       Outcome::Conflicted, conflicted, false, kBase, 1, kTemplateChanged, owed},
      {"an owed merge, resolved to the new text", kBase, present(kTemplateChanged), kTemplateChanged, Outcome::Current,
       std::nullopt, false, kTemplateChanged, 0, std::nullopt, owed},
      {"reached through a link, recorded", kBase, throughLink(), kTemplateChanged, Outcome::Refused, std::nullopt,
       false, kBase},
      {"reached through a link, new", std::nullopt, throughLink(), kBase, Outcome::Refused, std::nullopt, false,
       std::nullopt},
      {"reached through a link, no longer written", kBase, throughLink(), std::nullopt, Outcome::Refused, std::nullopt,
       false, std::nullopt},
      {"cannot be read", kBase, unreadable(), kTemplateChanged, Outcome::Failed, std::nullopt, false, std::nullopt},
  };
  for (const TextCase& c : cases) {
    std::map<std::string, RecordedFile, std::less<>> recorded;
    // Without a recorded text the map stays empty; an entry with an empty text would instead mean
    // a file that was written empty.
    if (c.was) recorded["f"] = {.Text = *c.was, .Merge = c.wasOwed};
    std::vector<RenderedFile> now;
    // An empty list is how decideUpdate learns that the program no longer writes the file.
    if (c.now) now.push_back({.Path = "f", .Text = *c.now});
    const auto decisions = decideUpdate(recorded, now, {{"f", c.disk}}, kVersions, kOwn);
    // A path that is both recorded and rendered must still give a single decision. The check has
    // to end the test here, as the next line takes the first element.
    ASSERT_EQ(decisions.size(), 1U) << c.name;
    const FileDecision& d = decisions[0];
    EXPECT_EQ(d.Path, "f") << c.name;
    EXPECT_EQ(d.Result, c.outcome) << c.name;
    EXPECT_EQ(d.Write, c.write) << c.name;
    EXPECT_EQ(d.Remove, c.remove) << c.name;
    EXPECT_EQ(d.Record.has_value(), c.record.has_value()) << c.name;
    // The line above has already reported a record on one side only; the contents can be compared
    // just where both have one.
    if (d.Record && c.record) {
      EXPECT_EQ(d.Record->Text, *c.record) << c.name;
      EXPECT_EQ(d.Record->Merge.has_value(), c.owedTo.has_value()) << c.name;
      if (d.Record->Merge && c.owedTo) {
        EXPECT_EQ(d.Record->Merge->To, *c.owedTo) << c.name;
      }
    }
    EXPECT_EQ(d.Conflicts, c.conflicts) << c.name;
    EXPECT_EQ(d.Before, c.disk.Bytes) << c.name;
    // A conflict changes the disk too, as its markers are written into the file. An unresolved
    // file is left as it is.
    EXPECT_EQ(changesDisk(d), c.write.has_value() || c.remove) << c.name;
  }
}

TEST(UpdatePlan, ComesInTheOrderWrittenThenWhatIsNoLongerWritten) {
  std::map<std::string, RecordedFile, std::less<>> recorded = {
      {"a", {.Text = "a"}}, {"dropped", {.Text = "d"}}, {"z", {.Text = "z"}}};
  // Deliberately not in alphabetical order. The recorded map sorts its paths as a, dropped, z, so
  // a result that followed the map would differ from the expected z, new, a, dropped.
  const std::vector<RenderedFile> now = {
      {.Path = "z", .Text = "z"}, {.Path = "new", .Text = "n"}, {.Path = "a", .Text = "a"}};
  const DiskFiles disk = {{"a", present("a")}, {"dropped", present("d")}, {"z", present("z")}};
  std::vector<std::string> order;
  for (const FileDecision& d : decideUpdate(recorded, now, disk, kVersions, kOwn)) order.push_back(d.Path);
  EXPECT_EQ(order, (std::vector<std::string>{"z", "new", "a", "dropped"}));
}

TEST(UpdatePlan, RemovesOnlyWhatTheProgramWritesAndNamesWhatItRefuses) {
  // A state from elsewhere names paths the program never writes.
  const std::map<std::string, RecordedFile, std::less<>> recorded = {
      {".git/HEAD", {.Text = "ref: refs/heads/main\n"}}, {"dropped", {.Text = "d"}}, {"tools/x", {.Text = "x"}}};
  // Each file is on disk exactly as recorded, and none is rendered any more. By content alone all
  // three could be removed, so only the list of own paths, which holds just "dropped", can make
  // the difference.
  const DiskFiles disk = {
      {".git/HEAD", present("ref: refs/heads/main\n")}, {"dropped", present("d")}, {"tools/x", present("x")}};
  std::vector<std::string> removed;
  for (const FileDecision& d : decideUpdate(recorded, {}, disk, kVersions, kOwn)) {
    if (d.Remove) removed.push_back(d.Path);
    if (d.Path != "dropped") {
      EXPECT_EQ(d.Result, Outcome::Refused) << d.Path;
      // Without a record the foreign path also leaves the state, so the next update does not meet
      // it again.
      EXPECT_FALSE(d.Record.has_value()) << d.Path;
    }
  }
  EXPECT_EQ(removed, (std::vector<std::string>{"dropped"}));
}

TEST(UpdatePlan, ALineShowsThePathsControlCharactersEscaped) {
  FileDecision d;
  // A terminal would obey these bytes: ESC ] 2 ; sets the window title up to the BEL. In the
  // literal, a hex escape takes in every hex digit that follows, so the character after each one
  // must not be a digit or a letter from a to f.
  d.Path = "\x1b]2;PWNED\x07x";
  d.Result = Outcome::Refused;
  // Notes reach the line by a way of their own, so their escaping is checked apart from the
  // path's.
  d.Notes.emplace_back("\x1b[31m");
  EXPECT_EQ(decisionLine(d), "  verweigert, nichts geschrieben: \\x1b]2;PWNED\\x07x (\\x1b[31m)\n");
}

TEST(UpdatePlan, ConflictsInTheEditorsFilesSayThatTheEditorCannotReadThem) {
  std::map<std::string, RecordedFile, std::less<>> recorded = {{".vscode/tasks.json", {.Text = kBase}},
                                                               {"docker-compose.yml", {.Text = kBase}}};
  const std::vector<RenderedFile> now = {{.Path = ".vscode/tasks.json", .Text = kTemplateChanged},
                                         {.Path = "docker-compose.yml", .Text = kTemplateChanged}};
  const DiskFiles disk = {{".vscode/tasks.json", present("1\n2\n3\n4\nfive\n")},
                          {"docker-compose.yml", present("1\n2\n3\n4\nfive\n")}};
  const auto decisions = decideUpdate(recorded, now, disk, kVersions, kOwn);
  ASSERT_EQ(decisions.size(), 2U);
  EXPECT_EQ(decisionLine(decisions[0]),
            "  Konflikt: .vscode/tasks.json (1 Stelle markiert; VS Code liest die Datei erst ohne die Konfliktmarken "
            "wieder)\n");
  EXPECT_EQ(decisionLine(decisions[1]), "  Konflikt: docker-compose.yml (1 Stelle markiert)\n");
}

// ---------------------------------------------------------------- manifests

const json kOwned = {{"/port", 3000}, {"/proxy", "http://localhost:8800"}, {"/scripts/start", "BROWSER=None x"}};

std::string manifest(const json& document) {
  std::string text;
  // Success is an empty optional. ASSERT cannot be used here, since it returns without a value and
  // this function returns a string.
  EXPECT_EQ(encodeWrittenForm(document, text), std::nullopt);
  return text;
}

// Agrees with kOwned in all three entries and has two more, name and scripts/build, which the
// program does not set and an update must carry over unchanged.
const json kManifest = {{"name", "frontend"},
                        {"port", 3000},
                        {"proxy", "http://localhost:8800"},
                        {"scripts", {{"build", "b"}, {"start", "BROWSER=None x"}}}};

// The document is taken by value, so the shared constants stay as they are. The keys of kOwned are
// themselves pointers, and a slash within a key is written ~1: "/~1port" reaches the key "/port"
// of kOwned, while "/port" reaches the key "port" of kManifest. Using "/port" on kOwned would add
// a second key instead of changing the entry.
json with(json document, const std::string& pointer, const json& value) {
  document[json::json_pointer(pointer)] = value;
  return document;
}

TEST(UpdatePlan, DecidesAManifestEntryByEntry) {
  struct Case {
    std::string_view name;
    std::string disk;  // the manifest on disk
    json now;          // the entries set now
    Outcome outcome;
    std::optional<json> written;  // the document written, if any
    std::size_t conflicts = 0;
    // An empty note is not looked for; otherwise it has to be one of the decision's notes, not the
    // only one.
    std::string_view note = {};
  };
  json without = kOwned;
  // erase and the plain index take the key as it stands, so no ~1 is needed here.
  without.erase("/port");
  json withTest = kOwned;
  withTest["/scripts/test"] = "t";
  // Serves twice: as the document expected when the program stops setting the port, and as the
  // disk's content when the user removed it.
  json dropped = kManifest;
  dropped.erase("port");
  // Entries are compared by value, so the indentation npm leaves does not count as a change. With
  // 3000 recorded, a disk value of 3000 is replaced by a new 3001, but a disk value of 4000 is the
  // user's: it stays, nothing is written, and one conflict is counted.
  const std::vector<Case> cases = {
      {"all as set", manifest(kManifest), kOwned, Outcome::Current, std::nullopt},
      {"reformatted by npm, all as set", kManifest.dump(4) + "\n", kOwned, Outcome::Current, std::nullopt},
      {"a new value where the user left it", manifest(kManifest), with(kOwned, "/~1port", 3001), Outcome::EntriesSet,
       with(kManifest, "/port", 3001), 0, "neu gesetzt: port"},
      {"a new entry", manifest(kManifest), withTest, Outcome::EntriesSet, with(kManifest, "/scripts/test", "t"), 0,
       "neu gesetzt: scripts/test"},
      {"an entry no longer set", manifest(kManifest), without, Outcome::EntriesSet, dropped, 0, "entfernt: port"},
      {"the user's value, nothing new", manifest(with(kManifest, "/port", 4000)), kOwned, Outcome::Kept, std::nullopt,
       0, "deine Einträge: port"},
      {"the user's value and a new one", manifest(with(kManifest, "/port", 4000)), with(kOwned, "/~1port", 3001),
       Outcome::Conflicted, std::nullopt, 1, "Eintrag port: deiner bleibt (4000), neu wäre 3001"},
      {"the user removed the entry, a new one", manifest(dropped), with(kOwned, "/~1port", 3001), Outcome::Conflicted,
       std::nullopt, 1, "Eintrag port: deiner bleibt (keiner), neu wäre 3001"},
      {"scripts is no object", manifest(with(kManifest, "/scripts", "s")), with(kOwned, "/~1scripts~1start", "new"),
       Outcome::Conflicted, std::nullopt, 1, "Eintrag scripts/start: deiner bleibt (keiner), neu wäre \"new\""},
      {"not JSON", "{\"port\": 3000,", kOwned, Outcome::Failed, std::nullopt},
  };
  for (const Case& c : cases) {
    // Every case starts from the same record, so only the disk and the entries set now decide the
    // outcome.
    std::map<std::string, RecordedFile, std::less<>> recorded = {
        {"frontend/package.json", {.Text = manifest(kManifest), .Entries = kOwned}}};
    const std::vector<RenderedFile> now = {{.Path = "frontend/package.json", .Entries = c.now}};
    const auto decisions = decideUpdate(recorded, now, {{"frontend/package.json", present(c.disk)}}, kVersions, kOwn);
    ASSERT_EQ(decisions.size(), 1U) << c.name;
    const FileDecision& d = decisions[0];
    EXPECT_EQ(d.Result, c.outcome) << c.name;
    EXPECT_EQ(d.Conflicts, c.conflicts) << c.name;
    if (c.written) {
      EXPECT_EQ(d.Write, manifest(*c.written)) << c.name;
    } else {
      EXPECT_EQ(d.Write, std::nullopt) << c.name;
    }
    if (!c.note.empty()) {
      EXPECT_NE(std::find(d.Notes.begin(), d.Notes.end(), c.note), d.Notes.end()) << c.name << ": " << d.Notes[0];
    }
    // A manifest that cannot be parsed has no entries to compare, so nothing is asked of its
    // record.
    if (c.outcome != Outcome::Failed) {
      ASSERT_TRUE(d.Record) << c.name;
      // The new entries are recorded even after a conflict. With 4000 on disk and 3001 recorded,
      // the next run with 3001 finds the user's value and nothing new, and does not report the
      // conflict again.
      EXPECT_EQ(d.Record->Entries, c.now) << c.name;
      // The recorded text is what the disk holds after the update: the bytes written, or else
      // those found, in the layout the user's tools gave them.
      EXPECT_EQ(d.Record->Text, d.Write.value_or(c.disk)) << c.name;
    }
  }
}

TEST(UpdatePlan, AManifestIsNeverRemovedAndItsDeletionIsKept) {
  const RecordedFile was{.Text = manifest(kManifest), .Entries = kOwned};
  std::map<std::string, RecordedFile, std::less<>> recorded = {{"frontend/package.json", was}};
  // No longer edited: the tools' file stays even as it was written.
  auto decisions = decideUpdate(recorded, {}, {{"frontend/package.json", present(was.Text)}}, kVersions, kOwn);
  ASSERT_EQ(decisions.size(), 1U);
  // A plain text file in the same situation, unchanged and no longer written, is Removed. The path
  // is in kOwn, so this is not the refusal of a foreign path either.
  EXPECT_EQ(decisions[0].Result, Outcome::LeftBehind);
  EXPECT_FALSE(decisions[0].Remove);
  // Deleted: it stays deleted, and recorded, so that it is not made again.
  decisions = decideUpdate(recorded, {{.Path = "frontend/package.json", .Entries = kOwned}}, {}, kVersions, kOwn);
  ASSERT_EQ(decisions.size(), 1U);
  // The disk map was empty in this call: a path without an entry there counts as missing, just
  // like one given as missing().
  EXPECT_EQ(decisions[0].Result, Outcome::Deleted);
  EXPECT_EQ(decisions[0].Write, std::nullopt);
  ASSERT_TRUE(decisions[0].Record);
  EXPECT_EQ(decisions[0].Record->Text, was.Text);
}

// ---------------------------------------------------------------- adopting

TEST(UpdatePlan, AdoptingRecordsWhatIsWrittenNowAsTheBase) {
  // The order matters: the expectations below are matched by index, and decisions[5] is the last
  // manifest.
  const std::vector<RenderedFile> now = {
      {.Path = "same", .Text = kBase},
      {.Path = "differs", .Text = kBase},
      {.Path = "missing", .Text = kBase},
      {.Path = "folder", .Text = kBase},
      {.Path = "frontend/package.json", .Entries = kOwned},
      {.Path = "other/package.json", .Entries = kOwned},
  };
  // "missing" is left out on purpose, so it is expected to be created.
  const DiskFiles disk = {{"same", present(kBase)},
                          {"differs", present(kUserChanged)},
                          {"folder", unreadable()},
                          {"frontend/package.json", present(manifest(kManifest))},
                          {"other/package.json", present(manifest(with(kManifest, "/port", 4000)))}};
  const auto decisions = decideAdoption(now, disk);
  ASSERT_EQ(decisions.size(), 6U);
  struct Expected {
    Outcome outcome;
    std::optional<std::string> write;
    bool recorded;
  };
  // With no base to merge from, a differing file gets the program's text as its Write. For the
  // last manifest only the port differs, 4000 instead of 3000, so setting the entries gives
  // exactly kManifest.
  const std::vector<Expected> expected = {
      {Outcome::Current, std::nullopt, true}, {Outcome::Differs, kBase, true},
      {Outcome::Created, kBase, true},        {Outcome::Failed, std::nullopt, false},
      {Outcome::Current, std::nullopt, true}, {Outcome::Differs, manifest(kManifest), true},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(decisions[i].Result, expected[i].outcome) << decisions[i].Path;
    EXPECT_EQ(decisions[i].Write, expected[i].write) << decisions[i].Path;
    EXPECT_EQ(decisions[i].Record.has_value(), expected[i].recorded) << decisions[i].Path;
    // Manifests are left out because their recorded text is the whole document, not a rendered
    // text.
    if (decisions[i].Record && !now[i].Entries) {
      EXPECT_EQ(decisions[i].Record->Text, kBase) << decisions[i].Path;
    }
  }
  // The entries recorded are the program's, with port 3000, and not the 4000 found on disk.
  EXPECT_EQ(decisions[5].Record->Entries, kOwned);
}

TEST(UpdatePlan, EachOutcomeHasItsLine) {
  struct Case {
    Outcome outcome;
    std::vector<std::string> notes;
    std::string_view line;
  };
  // Without notes the line has no parentheses; several notes are joined by "; ". The lines for
  // Conflicted, which also depend on the count and the path, and for Refused are checked in the
  // tests above.
  const std::vector<Case> cases = {
      {Outcome::Current, {}, "  aktuell: p\n"},
      {Outcome::Replaced, {}, "  ersetzt: p\n"},
      {Outcome::Kept, {}, "  behalten, von dir geändert: p\n"},
      {Outcome::Merged, {}, "  zusammengeführt: p\n"},
      {Outcome::Deleted, {}, "  bleibt gelöscht, von dir entfernt: p\n"},
      {Outcome::Created, {}, "  neu: p\n"},
      {Outcome::Removed, {}, "  entfernt, wird nicht mehr geschrieben: p\n"},
      {Outcome::Failed, {"p: Keine Berechtigung"}, "  Fehler: p (p: Keine Berechtigung)\n"},
      {Outcome::EntriesSet, {"neu gesetzt: port", "x"}, "  Einträge gesetzt: p (neu gesetzt: port; x)\n"},
  };
  for (const Case& c : cases) {
    FileDecision d;
    d.Path = "p";
    d.Result = c.outcome;
    d.Notes = c.notes;
    EXPECT_EQ(decisionLine(d), c.line);
  }
}

}  // namespace
