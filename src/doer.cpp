#include "doer.h"

#include "console.h"
#include "disk.h"
#include "exec.h"
#include "manifest.h"
#include "writers.h"

void Doer::announce(std::string_view message) { writeOut(message); }

bool Doer::runCommand(const Command& command, const Condition& when) {
  if (!when.Holds) return false;
  // The runner has said why by the time it returns.
  const bool succeeded = execCommand(command.Program, command.Arguments, command.Directory);
  if (!succeeded) noteFailure();
  return succeeded;
}

void Doer::makeFoldersOrStop(const std::string& path, std::string_view failureMessage) {
  if (auto failure = makeDirectories(path)) reportAndStop(std::string(failureMessage) + *failure + "\n");
}

// The writers of the same names (writers.h) do the work of the four writes.

void Doer::makeFolderWhereMissing(const std::string& path, std::string_view failureMessage) {
  reportAndGoOn(failureMessage, ::makeFolderWhereMissing(path));
}

void Doer::replaceFileFromTemplate(const std::string& path, std::string_view templateText,
                                   std::span<const TemplateField> data, CallSite caller) {
  ::replaceFileFromTemplate(path, templateText, data, caller);
}

void Doer::writeFileWhereMissing(const std::string& path, std::string_view content, std::string_view failureMessage,
                                 const Condition& when) {
  if (!when.Holds) return;
  reportAndGoOn(failureMessage, ::writeFileWhereMissing(path, content));
}

void Doer::writeTemplateFileWhereMissing(const std::string& path, std::string_view templateText,
                                         std::span<const TemplateField> data, std::string_view failureMessage,
                                         const Condition& when) {
  if (!when.Holds) return;
  reportAndGoOn(failureMessage, ::writeTemplateFileWhereMissing(path, templateText, data));
}

void Doer::editManifest(const std::string& path, const ManifestEdit& edit, CallSite caller) {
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

void Doer::reportFailure(std::string_view message, const std::string& failure) { reportAndGoOn(message, failure); }

void Doer::reportAndGoOn(std::string_view message, const Failure& failure) {
  if (!failure) return;
  reportIfFailed(message, failure);
  noteFailure();
}

void Doer::noteFailure() { failed = true; }
