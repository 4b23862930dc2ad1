#pragma once
/// A step interface (steps.h) that passes every step on to another one, for
/// the implementations that stand in front of one and change or note a few
/// steps: they override those and forward the rest through this base.

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "steps.h"

class ForwardingSteps : public Steps {
 public:
  explicit ForwardingSteps(Steps& inner) : inner(inner) {}

  void announce(std::string_view message) override { inner.announce(message); }
  void announceDone(std::string_view message) override { inner.announceDone(message); }
  bool runCommand(const Command& command, const Condition& when) override { return inner.runCommand(command, when); }
  void makeFoldersOrStop(const std::string& path, std::string_view failureMessage) override {
    inner.makeFoldersOrStop(path, failureMessage);
  }
  void makeFolderWhereMissing(const std::string& path, std::string_view failureMessage) override {
    inner.makeFolderWhereMissing(path, failureMessage);
  }
  void replaceFileFromTemplate(const std::string& path, std::string_view templateText,
                               std::span<const TemplateField> data, const Condition& when, CallSite caller) override {
    inner.replaceFileFromTemplate(path, templateText, data, when, caller);
  }
  void writeFileWhereMissing(const std::string& path, std::string_view content, std::string_view failureMessage,
                             const Condition& when) override {
    inner.writeFileWhereMissing(path, content, failureMessage, when);
  }
  void writeTemplateFileWhereMissing(const std::string& path, std::string_view templateText,
                                     std::span<const TemplateField> data, std::string_view failureMessage,
                                     const Condition& when) override {
    inner.writeTemplateFileWhereMissing(path, templateText, data, failureMessage, when);
  }
  void editManifest(const std::string& path, const ManifestEdit& edit, CallSite caller) override {
    inner.editManifest(path, edit, caller);
  }
  bool ask(std::string_view question, const std::function<bool()>& answer, bool assumed) override {
    return inner.ask(question, answer, assumed);
  }
  void reportFailure(std::string_view message, const std::string& failure) override {
    inner.reportFailure(message, failure);
  }

 protected:
  Steps& inner;
};
