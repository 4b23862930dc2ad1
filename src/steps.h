#pragma once
/// A step of a run as a value. A generator gives back its steps as a list
/// (std::vector<Step>), in the order a run takes them, and every reader
/// walks that one list: the planner (planner.h) makes the plan's lines of
/// it and touches nothing, the doer (doer.h) takes the steps by their place
/// in it, and the rendering (rendering.h) reads from it what the program's
/// own files hold. So the plan is the very list a run goes through.
///
/// A step owns what it needs (its words, its text, the fields the text is
/// rendered with), so the list outlives the settings it was made from.
///
/// Whether a step is taken is its When: always, or where an earlier step it
/// reads (a command, a question) came out as it needs, and where its own
/// predicate holds when the doer gets there. A question (an Ask step) is a
/// step that does nothing but answer, by its When: yes where it holds, no
/// where not; the plan takes its Assumed answer, as it takes every command
/// to succeed. A step that reads one that was not taken is not taken
/// either, so that a question answered "no" leaves its whole chain untaken.
///
/// Each step also names the steps it comes after (After): the ones whose
/// work it needs done first. A run takes the list in order all the same.
///
/// Each failure has its grade fixed by the step: a command's or a write
/// "where missing" is reported and the run goes on, a folder "or stop" ends
/// the program with status 1, a file replaced whole or a manifest edit ends
/// it with a fatal failure (status 2).

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config.h"
#include "stopping.h"
#include "write_mode.h"

/// A program to run, found through PATH, each argument one word.
struct Command {
  std::string Program;
  std::vector<std::string> Arguments = {};
  std::string Directory = {};   // where it runs, below the project root; empty for the root itself
  std::string ToolFolder = {};  // a folder that the tool lays down itself
  std::span<const std::string_view> WithoutVariables = {};  // of the environment, which it does not get
  // A file that the tool makes when it does its work (its app's manifest):
  // a run that tells its failures (doer.h) counts a command that ends well
  // without it as failed.
  std::string Makes = {};
  // Arguments (by their place) that name a path below Directory: a run
  // leaves out each that is not there when the command starts; the plan
  // shows them all.
  std::vector<std::size_t> PathsIfThere = {};
  // The start of the line with which the tool ends in advice to the user
  // that the run itself follows (create-vite's "Done. Now run: ... npm
  // install"): a run with a progress display shows none of it, but with
  // --verbose, and keeps it for a failure's account.
  std::string AdviceFrom = {};
};

/// The entry of a frontend's package.json that an edit sets (manifest.h).
enum class ManifestEntry {
  Proxy,        // "proxy": http://localhost:<Port>, the backend's port
  StartScript,  // "scripts"."start": the development server without a browser
  Port,         // "port": <Port>, the frontend's port
  // The scripts of a run with answer options (manifest.h), set in the
  // file's own text.
  BackendDevScript,    // "scripts"."dev": the backend restarted on every change
  BackendBuildScript,  // "scripts"."build": the compiler, into dist
  BackendStartScript,  // "scripts"."start": the built backend
  BackendTestScript,   // "scripts"."test": Jest
  FrontendDevScript,   // "scripts"."dev" of create-react-app's app: its development server
  // "packageManager": the package manager's name and pinned version, for
  // one that reads it (package_manager.h).
  PackageManagerField,
};

struct ManifestEdit {
  ManifestEntry Entry = ManifestEntry::Proxy;
  std::int64_t Port = 0;   // unused for the start script
  std::string Value = {};  // the packageManager field's; unused for the others
};

/// One field a step's text is rendered with, owned (TemplateField's view).
struct OwnedField {
  std::string Name;
  std::variant<std::int64_t, std::string> Value;
};

/// How a step that fails is handled (see above).
enum class FailureGrade { GoesOn, Stops, Fatal };

/// When a step is taken.
struct When {
  std::string Text = {};                  // the plan's words, " (nur wenn <Text>)"; empty for none
  std::optional<std::size_t> Reads = {};  // the earlier step whose outcome it needs
  bool Needs = true;                      // ... as success or yes (true), or failure or no (false)
  std::function<bool()> Holds = {};       // asked when the doer gets there; none holds
};

enum class StepKind {
  Say,            // a message of the generator; a plan shows none
  SayDone,        // its last one, that the project is made: left out after a failure where a run tells them
  RunCommand,     // Run
  MakeFolder,     // Path, with its missing parents
  WriteFile,      // Path, from Text (rendered with Fields where Rendered), Mode as WriteMode says
  EditManifest,   // Edit of the package.json at Path
  Ask,            // a question (Text) the run answers on its way, by its When; the plan takes Assumed
  ReportFailure,  // Message and Text said as a failure, which leaves the steps reading it untaken
};

struct Step {
  StepKind Kind = StepKind::Say;
  std::string Path = {};
  Command Run = {};
  std::string Text = {};  // a message, a file's text or template, a question, a failure's text
  bool Rendered = false;  // Text is a template, rendered with Fields
  std::vector<OwnedField> Fields = {};
  WriteMode Mode = WriteMode::kReplaced;
  // A file written where missing that a package tool takes over from then
  // on (the manifest it was not to make, yarn's empty lockfile): never the
  // program's own, so neither an update nor the state file holds it.
  bool ToolsFile = false;
  ManifestEdit Edit = {};
  FailureGrade Grade = FailureGrade::GoesOn;
  std::string Message = {};  // said before a failure's text
  bool Assumed = true;       // an Ask: the answer the plan takes
  When If = {};
  std::vector<std::size_t> After = {};    // the steps whose work this one needs done first
  CallSite Caller = CallSite::current();  // where a fatal failure is reported from

  /// Fields as the template engine takes them, pointing into this step.
  [[nodiscard]] std::vector<TemplateField> fields() const;
};

/// The fields of a record, owned.
std::vector<OwnedField> ownedFields(std::span<const TemplateField> fields);

/// Appends `step` and gives its place in `steps`; the step it reads is one
/// it comes after.
std::size_t add(std::vector<Step>& steps, Step step);

/// Appends the list `more` to `steps`, its places moved along with it; its
/// steps that come after none of their own come after `after`. Gives the
/// place of its first step.
std::size_t append(std::vector<Step>& steps, std::vector<Step> more, const std::vector<std::size_t>& after);

/// The steps of a list, each as a short constructor; `after` the steps each
/// comes after.
Step say(std::string message, When when = {});
Step sayDone(std::string message);
Step runCommand(Command command, std::vector<std::size_t> after = {}, When when = {});
Step makeFoldersOrStop(std::string path, std::string failureMessage, std::vector<std::size_t> after = {});
Step makeFolderWhereMissing(std::string path, std::string failureMessage, std::vector<std::size_t> after = {});
Step replaceFileFromTemplate(std::string path, std::string templateText, std::vector<OwnedField> fields,
                             std::vector<std::size_t> after = {}, When when = {},
                             CallSite caller = CallSite::current());
Step writeFileWhereMissing(std::string path, std::string content, std::string failureMessage,
                           std::vector<std::size_t> after = {}, When when = {});
Step toolsFileWhereMissing(std::string path, std::string content, std::string failureMessage,
                           std::vector<std::size_t> after = {}, When when = {});
Step writeTemplateFileWhereMissing(std::string path, std::string templateText, std::vector<OwnedField> fields,
                                   std::string failureMessage, std::vector<std::size_t> after = {}, When when = {});
Step editManifest(std::string path, ManifestEdit edit, std::vector<std::size_t> after = {},
                  CallSite caller = CallSite::current());
Step ask(std::string question, When when, bool assumed);
Step reportFailure(std::string message, std::string failure, When when = {});

/// What became of a step a run reached.
enum class StepOutcome : std::uint8_t {
  NotTaken,  // its When did not hold, or the run had stopped
  No,        // a command or write that failed, a question answered no
  Yes,       // done, or answered yes
};

/// Whether the step that `when` reads (if any) came out as it needs, after
/// `outcomes` of the steps before; its predicate is the doer's to ask.
bool readsHold(const When& when, std::span<const StepOutcome> outcomes);

/// The texts of conditions, as the plan words them.
using ConditionTexts = std::set<std::string, std::less<>>;

/// The outcome of each step as a run that went well would have it: every
/// command succeeds, every question takes its Assumed answer, and every
/// predicate holds, but a step whose condition's text is in `untaken`.
std::vector<StepOutcome> assumedOutcomes(std::span<const Step> steps, const ConditionTexts& untaken = {});
