#include "doer.h"

#include <string>

#include "console.h"
#include "disk.h"
#include "exec.h"
#include "manifest.h"
#include "writers.h"

namespace {

class Doer final : public Steps {
 public:
  RunOutcome outcome;

  void announce(std::string_view message) override { writeOut(message); }

  bool runCommand(const Command& command, const Condition& when) override {
    if (!when.Holds) return false;
    // The runner has said why by the time it returns.
    const bool succeeded = execCommand(command.Program, command.Arguments, command.Directory);
    if (!succeeded) noteFailure();
    return succeeded;
  }

  void makeFoldersOrStop(const std::string& path, std::string_view failureMessage) override {
    if (auto failure = makeDirectories(path)) reportAndStop(std::string(failureMessage) + *failure + "\n");
  }

  // The four writes are the writers' of the same names.

  void makeFolderWhereMissing(const std::string& path, std::string_view failureMessage) override {
    reportAndGoOn(failureMessage, ::makeFolderWhereMissing(path));
  }

  void replaceFileFromTemplate(const std::string& path, std::string_view templateText,
                               std::span<const TemplateField> data, const Condition& when, CallSite caller) override {
    if (when.Holds) ::replaceFileFromTemplate(path, templateText, data, caller);
  }

  void writeFileWhereMissing(const std::string& path, std::string_view content, std::string_view failureMessage,
                             const Condition& when) override {
    if (when.Holds) reportAndGoOn(failureMessage, ::writeFileWhereMissing(path, content));
  }

  void writeTemplateFileWhereMissing(const std::string& path, std::string_view templateText,
                                     std::span<const TemplateField> data, std::string_view failureMessage,
                                     const Condition& when) override {
    if (when.Holds) reportAndGoOn(failureMessage, ::writeTemplateFileWhereMissing(path, templateText, data));
  }

  void editManifest(const std::string& path, const ManifestEdit& edit, CallSite caller) override {
    switch (edit.Entry) {
      case ManifestEntry::Proxy:
        modifyPackageJSONProxy(path, edit.Port, caller);
        return;
      case ManifestEntry::StartScript:
        modifyPackageJSONStartScript(path, caller);
        return;
      case ManifestEntry::Port:
        modifyPackageJSONPort(path, edit.Port, caller);
        return;
    }
  }

  bool ask(std::string_view /*question*/, const std::function<bool()>& answer, bool /*assumed*/) override {
    return answer();
  }

  void reportFailure(std::string_view message, const std::string& failure) override { reportAndGoOn(message, failure); }

 private:
  // Writes `message` and the failure's text when there is a failure.
  void reportAndGoOn(std::string_view message, const Failure& failure) {
    if (!failure) return;
    reportIfFailed(message, failure);
    noteFailure();
  }

  // Every failure that the run goes on after comes here, once it is said.
  void noteFailure() { outcome.SomethingFailed = true; }
};

}  // namespace

RunOutcome doSteps(const std::function<void(Steps&)>& generator) {
  Doer doer;
  generator(doer);
  return doer.outcome;
}
