#include "rendering.h"

#include <algorithm>
#include <utility>

#include "disk.h"
#include "manifest.h"
#include "paths.h"
#include "template_engine.h"

namespace {

using nlohmann::json;

// The files of a list as they are gathered, each path once.
class Files {
 public:
  explicit Files(std::string_view root) : root(root) {}

  std::vector<RenderedFile> files;
  Failure failure;

  // What `step` writes, or for a manifest edit the entry it sets.
  void add(const Step& step) {
    if (step.Kind == StepKind::EditManifest) {
      RenderedFile& manifest = file(step.Path);
      if (!manifest.Entries) manifest.Entries = json::object();
      (*manifest.Entries)[manifestEntryPointer(step.Edit.Entry)] = manifestEntryValue(step.Edit);
      return;
    }
    if (step.Kind != StepKind::WriteFile || step.ToolsFile) return;
    if (!step.Rendered) {
      file(step.Path).Text = step.Text;
      return;
    }
    // As the writers render it: a whole file under the empty name, one
    // "where missing" under "template".
    std::string text;
    const std::string_view name = step.Mode == WriteMode::kReplaced ? "" : "template";
    if (auto problem = renderTemplate(name, step.Text, step.fields(), text)) {
      if (!failure) failure = *problem;
      return;
    }
    file(step.Path).Text = std::move(text);
  }

 private:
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
};

}  // namespace

std::vector<RenderedFile> renderSteps(const std::vector<Step>& steps, std::string_view root, Failure& failure,
                                      const ConditionTexts& untaken) {
  const std::vector<StepOutcome> outcomes = assumedOutcomes(steps, untaken);
  Files files(root);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (outcomes[i] != StepOutcome::NotTaken) files.add(steps[i]);
  }
  failure = files.failure;
  return std::move(files.files);
}

std::vector<RenderedFile> writtenFiles(const std::vector<Step>& steps, const RunOutcome& run, std::string_view root) {
  Files files(root);
  for (std::size_t i = 0; i < steps.size() && i < run.Outcomes.size(); ++i) {
    // A file "where missing" is the run's when it was missing before: one
    // that was there and happens to hold the same text is the user's. What
    // else the doer left undone (it failed, or the file is not the one the
    // plan saw) is told by the file afterwards.
    const Step& step = steps[i];
    if (step.Kind == StepKind::WriteFile && step.Mode == WriteMode::kWhereMissing &&
        std::find(run.Missing.begin(), run.Missing.end(), i) == run.Missing.end()) {
      continue;
    }
    files.add(step);
  }
  // A file is the run's where it holds what the steps wrote; a manifest
  // holds what the package tools wrote with the entries set, its bytes read
  // back once the last edit is done. (Relative paths are below the working
  // directory, the root.)
  std::vector<RenderedFile> written;
  for (RenderedFile& file : files.files) {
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
