#include "rendering.h"

#include <utility>

#include "disk.h"
#include "forwarding_steps.h"
#include "manifest.h"
#include "render.h"

namespace {

using nlohmann::json;

// Each write kept in memory, nothing run or written.
class Renderer final : public Steps {
 public:
  explicit Renderer(std::string_view root) : root(root) {}

  std::vector<RenderedFile> files;
  Failure failure;

  void announce(std::string_view /*message*/) override {}

  bool runCommand(const Command& /*command*/, const Condition& when) override { return when.Holds; }

  void makeFoldersOrStop(const std::string& /*path*/, std::string_view /*failureMessage*/) override {}

  void makeFolderWhereMissing(const std::string& /*path*/, std::string_view /*failureMessage*/) override {}

  void replaceFileFromTemplate(const std::string& path, std::string_view templateText,
                               std::span<const TemplateField> data, CallSite /*caller*/) override {
    // As the writer renders it: the empty name.
    rendered(path, "", templateText, data);
  }

  void writeFileWhereMissing(const std::string& path, std::string_view content, std::string_view /*failureMessage*/,
                             const Condition& when) override {
    if (when.Holds) file(path).Text = content;
  }

  void writeTemplateFileWhereMissing(const std::string& path, std::string_view templateText,
                                     std::span<const TemplateField> data, std::string_view /*failureMessage*/,
                                     const Condition& when) override {
    if (when.Holds) rendered(path, "template", templateText, data);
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

  void reportFailure(std::string_view message, const std::string& text) override {
    if (!failure) failure = std::string(message) + text;
  }

 private:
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
    std::string relative = cleanPath(path);
    if (!root.empty() && relative.size() > root.size() && relative.starts_with(root) && relative[root.size()] == '/') {
      relative.erase(0, root.size() + 1);
    }
    for (RenderedFile& each : files) {
      if (each.Path == relative) return each;
    }
    files.push_back({.Path = std::move(relative)});
    return files.back();
  }

  std::string root;
};

// The doer's steps, with the renderer beside it for each write the doer
// made.
class Recorder final : public ForwardingSteps {
 public:
  Recorder(Steps& doer, std::string_view root) : ForwardingSteps(doer), renderer(root) {}

  Renderer renderer;

  // A replaced file is written once the doer returns: any failure is fatal.
  void replaceFileFromTemplate(const std::string& path, std::string_view templateText,
                               std::span<const TemplateField> data, CallSite caller) override {
    inner.replaceFileFromTemplate(path, templateText, data, caller);
    renderer.replaceFileFromTemplate(path, templateText, data, caller);
  }

  // A file "where missing" is the run's when it was missing before and is
  // there after: a failed write leaves nothing.
  void writeFileWhereMissing(const std::string& path, std::string_view content, std::string_view failureMessage,
                             const Condition& when) override {
    const bool missing = when.Holds && isMissing(path);
    inner.writeFileWhereMissing(path, content, failureMessage, when);
    if (missing && !isMissing(path)) renderer.writeFileWhereMissing(path, content, failureMessage, when);
  }

  void writeTemplateFileWhereMissing(const std::string& path, std::string_view templateText,
                                     std::span<const TemplateField> data, std::string_view failureMessage,
                                     const Condition& when) override {
    const bool missing = when.Holds && isMissing(path);
    inner.writeTemplateFileWhereMissing(path, templateText, data, failureMessage, when);
    if (missing && !isMissing(path)) {
      renderer.writeTemplateFileWhereMissing(path, templateText, data, failureMessage, when);
    }
  }

  void editManifest(const std::string& path, const ManifestEdit& edit, CallSite caller) override {
    inner.editManifest(path, edit, caller);
    renderer.editManifest(path, edit, caller);
  }
};

}  // namespace

std::vector<RenderedFile> renderSteps(const std::function<void(Steps&)>& generator, std::string_view root,
                                      Failure& failure) {
  Renderer renderer(root);
  generator(renderer);
  failure = renderer.failure;
  return std::move(renderer.files);
}

std::vector<RenderedFile> takeAndRecordSteps(const std::function<void(Steps&)>& generator, Steps& doer,
                                             std::string_view root) {
  Recorder recorder(doer, root);
  generator(recorder);
  std::vector<RenderedFile> written = std::move(recorder.renderer.files);
  // A manifest holds what the package tools wrote with the entries set: its
  // bytes are read back once the last edit is done. (Relative paths are
  // below the working directory, the root.)
  for (RenderedFile& file : written) {
    if (file.Entries && readWholeFile(file.Path, file.Text)) file.Text.clear();
  }
  return written;
}
