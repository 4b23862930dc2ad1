#include "rendering.h"

#include <utility>

#include "disk.h"
#include "forwarding_steps.h"
#include "manifest.h"
#include "template_engine.h"

namespace {

using nlohmann::json;

// Each write kept in memory, nothing run or written.
class Renderer final : public Steps {
 public:
  explicit Renderer(std::string_view root, ConditionTexts untaken = {}) : root(root), untaken(std::move(untaken)) {}

  std::vector<RenderedFile> files;
  Failure failure;

  void announce(std::string_view /*message*/) override {}
  void announceDone(std::string_view /*message*/) override {}

  bool runCommand(const Command& /*command*/, const Condition& /*when*/) override { return true; }

  void makeFoldersOrStop(const std::string& /*path*/, std::string_view /*failureMessage*/) override {}

  void makeFolderWhereMissing(const std::string& /*path*/, std::string_view /*failureMessage*/) override {}

  void replaceFileFromTemplate(const std::string& path, std::string_view templateText,
                               std::span<const TemplateField> data, const Condition& when,
                               CallSite /*caller*/) override {
    // As the writer renders it: the empty name.
    if (!leftOut(when)) rendered(path, "", templateText, data);
  }

  void writeFileWhereMissing(const std::string& path, std::string_view content, std::string_view /*failureMessage*/,
                             const Condition& when) override {
    if (!leftOut(when)) file(path).Text = content;
  }

  void writeTemplateFileWhereMissing(const std::string& path, std::string_view templateText,
                                     std::span<const TemplateField> data, std::string_view /*failureMessage*/,
                                     const Condition& when) override {
    if (!leftOut(when)) rendered(path, "template", templateText, data);
  }

  void editManifest(const std::string& path, const ManifestEdit& edit, CallSite /*caller*/) override {
    RenderedFile& manifest = file(path);
    if (!manifest.Entries) manifest.Entries = json::object();
    (*manifest.Entries)[manifestEntryPointer(edit.Entry)] = manifestEntryValue(edit);
  }

  // What the run would learn on its way, as a plan assumes it.
  bool ask(std::string_view /*question*/, const std::function<bool()>& /*answer*/, bool assumed) override {
    return assumed;
  }

  // A failure the run meets on its way (a tool that made nothing) says
  // nothing of what the program's own files hold.
  void reportFailure(std::string_view /*message*/, const std::string& /*failure*/) override {}

 private:
  [[nodiscard]] bool leftOut(const Condition& when) const { return !when.Text.empty() && untaken.contains(when.Text); }

  void rendered(const std::string& path, std::string_view name, std::string_view templateText,
                std::span<const TemplateField> data) {
    std::string text;
    if (auto problem = renderTemplate(name, templateText, data, text)) {
      if (!failure) failure = *problem;
      return;
    }
    file(path).Text = std::move(text);
  }

  // The entry for `path`, relative to the root, made at the end when new.
  RenderedFile& file(const std::string& path) {
    std::string relative = relativeTo(cleanPath(path), root);
    for (RenderedFile& each : files) {
      if (each.Path == relative) return each;
    }
    files.push_back({.Path = std::move(relative)});
    return files.back();
  }

  std::string root;
  ConditionTexts untaken;
};

// The doer's steps, with the renderer beside it for each write the doer
// made.
class Recorder final : public ForwardingSteps {
 public:
  Recorder(Steps& doer, std::string_view root) : ForwardingSteps(doer), renderer(root) {}

  Renderer renderer;
  ConditionTexts untaken;

  bool runCommand(const Command& command, const Condition& when) override {
    note(when);
    return inner.runCommand(command, when);
  }

  // The doer may leave a write undone (it failed, or the file is not the
  // one the plan saw): what it did write is told by the file afterwards.
  void replaceFileFromTemplate(const std::string& path, std::string_view templateText,
                               std::span<const TemplateField> data, const Condition& when, CallSite caller) override {
    note(when);
    inner.replaceFileFromTemplate(path, templateText, data, when, caller);
    renderer.replaceFileFromTemplate(path, templateText, data, when, caller);
  }

  // A file "where missing" is the run's when it was missing before: one that
  // was there and happens to hold the same text is the user's.
  void writeFileWhereMissing(const std::string& path, std::string_view content, std::string_view failureMessage,
                             const Condition& when) override {
    note(when);
    const bool missing = when.Holds && isMissing(path);
    inner.writeFileWhereMissing(path, content, failureMessage, when);
    if (missing) renderer.writeFileWhereMissing(path, content, failureMessage, when);
  }

  void writeTemplateFileWhereMissing(const std::string& path, std::string_view templateText,
                                     std::span<const TemplateField> data, std::string_view failureMessage,
                                     const Condition& when) override {
    note(when);
    const bool missing = when.Holds && isMissing(path);
    inner.writeTemplateFileWhereMissing(path, templateText, data, failureMessage, when);
    if (missing) renderer.writeTemplateFileWhereMissing(path, templateText, data, failureMessage, when);
  }

  void editManifest(const std::string& path, const ManifestEdit& edit, CallSite caller) override {
    inner.editManifest(path, edit, caller);
    renderer.editManifest(path, edit, caller);
  }

 private:
  void note(const Condition& when) {
    if (!when.Text.empty() && !when.Holds) untaken.emplace(when.Text);
  }
};

}  // namespace

std::vector<RenderedFile> renderSteps(const std::function<void(Steps&)>& generator, std::string_view root,
                                      Failure& failure, const ConditionTexts& untaken) {
  Renderer renderer(root, untaken);
  generator(renderer);
  failure = renderer.failure;
  return std::move(renderer.files);
}

std::vector<RenderedFile> takeAndRecordSteps(const std::function<void(Steps&)>& generator, Steps& doer,
                                             std::string_view root, ConditionTexts& untaken) {
  Recorder recorder(doer, root);
  generator(recorder);
  untaken = std::move(recorder.untaken);
  // A file is the run's where it holds what the steps wrote; a manifest
  // holds what the package tools wrote with the entries set, its bytes read
  // back once the last edit is done. (Relative paths are below the working
  // directory, the root.)
  std::vector<RenderedFile> written;
  for (RenderedFile& file : recorder.renderer.files) {
    std::string there;
    if (readWholeFile(file.Path, there)) continue;
    if (file.Entries) {
      file.Text = std::move(there);
    } else if (there != file.Text) {
      continue;
    }
    written.push_back(std::move(file));
  }
  return written;
}
