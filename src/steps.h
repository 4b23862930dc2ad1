#pragma once
/// The steps a generator takes, as one interface with two implementations:
/// the planner (planner.h) records what each step would do and touches
/// nothing, the doer (doer.h) does it. Every run plans first and then, unless
/// the plan is all that was asked for, does the same steps, so the plan is
/// the very sequence a run goes through, taken by the same code. The
/// generators and the workspace writer take every step through a Steps and
/// never learn which one they have.
///
/// A step that follows only when something the run learns on the way holds
/// (create-react-app made the app) carries that Condition: the doer takes it
/// only then, the plan shows its text.
///
/// Each failure has its grade fixed by the step: a command's or a file
/// "where missing" is reported and the run goes on, a folder "or stop" ends
/// the program with status 1, a replaced file or a manifest edit with a
/// fatal failure (status 2).

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config.h"
#include "stopping.h"

/// When a step is taken: always (no text), or only when `Holds`.
struct Condition {
  std::string_view Text = {};
  bool Holds = true;
};

/// A program to run, found through PATH, each argument one word.
struct Command {
  std::string_view Program;
  std::vector<std::string> Arguments = {};
  std::string Directory = {};   // where it runs, below the project root; empty for the root itself
  std::string ToolFolder = {};  // a folder that the tool lays down itself
  std::span<const std::string_view> WithoutVariables = {};  // of the environment, which it does not get
  // A file that the tool makes when it does its work (its app's manifest):
  // a run that tells its failures (doer.h) counts a command that ends well
  // without it as failed.
  std::string Makes = {};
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
};

struct ManifestEdit {
  ManifestEntry Entry = ManifestEntry::Proxy;
  std::int64_t Port = 0;  // unused for the start script
};

class Steps {
 public:
  virtual ~Steps() = default;

  /// A message of the generator to the user; a plan shows none.
  virtual void announce(std::string_view message) = 0;

  /// The generator's last message, that the project is made: a run that
  /// tells its failures (doer.h) leaves it out once a step has failed.
  virtual void announceDone(std::string_view message) = 0;

  /// Runs `command` (exec.h) when `when` holds, and tells whether it ran and
  /// succeeded (and, where the run checks it, made what it `Makes`); a
  /// failure is reported by the runner and the run goes on. A plan cannot
  /// know and answers true.
  virtual bool runCommand(const Command& command, const Condition& when = {}) = 0;

  /// Makes the folder `path` with its missing parents; when that fails,
  /// writes `failureMessage` and the failure's text and ends the program
  /// with status 1.
  virtual void makeFoldersOrStop(const std::string& path, std::string_view failureMessage) = 0;

  /// The four writes (writers.h). The three "where missing" report a failure
  /// as `failureMessage` and the failure's text, and the run goes on.
  virtual void makeFolderWhereMissing(const std::string& path, std::string_view failureMessage) = 0;
  /// A conditional replace is of a file that the run's own tool has just
  /// made in its folder (create-vite's vite.config.ts).
  virtual void replaceFileFromTemplate(const std::string& path, std::string_view templateText,
                                       std::span<const TemplateField> data, const Condition& when = {},
                                       CallSite caller = CallSite::current()) = 0;
  virtual void writeFileWhereMissing(const std::string& path, std::string_view content, std::string_view failureMessage,
                                     const Condition& when = {}) = 0;
  virtual void writeTemplateFileWhereMissing(const std::string& path, std::string_view templateText,
                                             std::span<const TemplateField> data, std::string_view failureMessage,
                                             const Condition& when = {}) = 0;

  /// Sets one entry of the package.json at `path` (manifest.h); any failure
  /// is fatal.
  virtual void editManifest(const std::string& path, const ManifestEdit& edit,
                            CallSite caller = CallSite::current()) = 0;

  /// A question that only the run can answer on its way (is git there, is
  /// the folder inside a Git work tree), `question` saying what it asks: the
  /// doer calls `answer`, which must change nothing; a plan takes `assumed`,
  /// the answer under which the steps that follow are taken.
  virtual bool ask(std::string_view question, const std::function<bool()>& answer, bool assumed) = 0;

  /// A failure learned on the way that leaves the following steps untaken
  /// (the working directory is gone): the doer reports it as `message` and
  /// the failure's text and goes on; a plan leaves it to the run to say.
  virtual void reportFailure(std::string_view message, const std::string& failure) = 0;
};
