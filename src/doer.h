#pragma once
/// The Doer: the steps (steps.h) taken. Commands run through execCommand,
/// folders and files are made through the writers (writers.h), the manifest
/// is edited through manifest.h, and each step's failure is handled with the
/// grade its step fixes. A step whose Condition does not hold is left out.
///
/// Every failure that the run goes on after, a command's or a file's that is
/// reported as not written, passes through one place, which remembers it for
/// --strict.

#include <span>
#include <string>
#include <string_view>

#include "steps.h"

class Doer final : public Steps {
 public:
  /// Whether a command failed or a file was reported as not written.
  [[nodiscard]] bool somethingFailed() const { return failed; }

  void announce(std::string_view message) override;
  bool runCommand(const Command& command, const Condition& when) override;
  void makeFoldersOrStop(const std::string& path, std::string_view failureMessage) override;
  void makeFolderWhereMissing(const std::string& path, std::string_view failureMessage) override;
  void replaceFileFromTemplate(const std::string& path, std::string_view templateText,
                               std::span<const TemplateField> data, CallSite caller) override;
  void writeFileWhereMissing(const std::string& path, std::string_view content, std::string_view failureMessage,
                             const Condition& when) override;
  void writeTemplateFileWhereMissing(const std::string& path, std::string_view templateText,
                                     std::span<const TemplateField> data, std::string_view failureMessage,
                                     const Condition& when) override;
  void editManifest(const std::string& path, const ManifestEdit& edit, CallSite caller) override;
  void reportFailure(std::string_view message, const std::string& failure) override;

 private:
  // Writes `message` and the failure's text when there is one, and goes on.
  void reportAndGoOn(std::string_view message, const Failure& failure);
  // Where every failure that the run goes on after ends up, once it is said.
  void noteFailure();

  bool failed = false;
};
