#include "writers.h"

#include <sys/stat.h>

#include <string>

#include "disk.h"
#include "template_engine.h"

namespace {

// Publishes the finished new file; `kept` (where given) tells whether
// something else has the name by then and stays.
Failure publishTelling(NewFile& file, const std::string& path, bool* kept) {
  struct stat made {};
  const bool known = ::fstat(file.fd, &made) == 0;
  const std::string target = file.target;
  Failure failure = publishNewFile(file, path);
  if (failure || kept == nullptr) return failure;
  struct stat named {};
  *kept = known && (::lstat(target.c_str(), &named) != 0 || named.st_dev != made.st_dev || named.st_ino != made.st_ino);
  return std::nullopt;
}

// The rendering of a whole file in memory; any failure is fatal.
std::string renderedOrFatal(std::string_view templateText, std::span<const TemplateField> data, CallSite caller) {
  std::string rendered;
  if (auto failure = renderTemplate("", templateText, data, rendered)) {
    fatalFailure(*failure, "generateFileFromTemplate", caller);
  }
  return rendered;
}

}  // namespace

// Failure traces name the operation that a replaced file's write is known
// by in the trace: generateFileFromTemplate, whatever this file calls it.
constexpr std::string_view kReplaceOperation = "generateFileFromTemplate";

void replaceFileFromTemplate(const std::string& path, std::string_view templateText,
                             std::span<const TemplateField> data, CallSite caller) {
  const std::string rendered = renderedOrFatal(templateText, data, caller);
  if (auto failure = replaceFileWhole(path, rendered)) fatalFailure(*failure, kReplaceOperation, caller);
}

SeenReplacement replaceSeenFileFromTemplate(const std::string& path, std::string_view templateText,
                                            std::span<const TemplateField> data, const PathSeen& seen,
                                            CallSite caller) {
  const std::string rendered = renderedOrFatal(templateText, data, caller);
  if (seen.What == PathSeen::Kind::Missing) {
    bool kept = false;
    if (auto failure = writeFileWhereMissing(path, rendered, &kept)) fatalFailure(*failure, kReplaceOperation, caller);
    return kept ? SeenReplacement::Appeared : SeenReplacement::Written;
  }
  bool refused = false;
  if (auto failure = replaceSeenFileWhole(path, rendered, seen, refused)) {
    fatalFailure(*failure, kReplaceOperation, caller);
  }
  return refused ? SeenReplacement::Changed : SeenReplacement::Written;
}

Failure makeFolderWhereMissing(const std::string& path) {
  if (!isMissing(path)) return std::nullopt;
  return makeDirectories(path, 0755);
}

Failure writeFileWhereMissing(const std::string& path, std::string_view content, bool* kept) {
  const bool there = !isMissing(path);
  if (kept != nullptr) *kept = there;
  if (there) return std::nullopt;
  NewFile file;
  if (auto failure = openNewFile(path, 0644, file)) return failure;
  if (auto failure = writeAllBytes(file.fd, content, path)) {
    abandonNewFile(file);
    return failure;
  }
  return publishTelling(file, path, kept);
}

Failure writeTemplateFileWhereMissing(const std::string& path, std::string_view templateText,
                                      std::span<const TemplateField> data, bool* kept) {
  const bool there = !isMissing(path);
  if (kept != nullptr) *kept = there;
  if (there) return std::nullopt;
  ParsedTemplate parsed;
  if (auto failure = parseTemplate("template", templateText, parsed)) return failure;

  NewFile file;
  if (auto failure = openNewFile(path, 0666, file)) return failure;
  // Each piece reaches the file as soon as it is rendered.
  if (auto failure =
          renderPieces(parsed, data, [&](std::string_view text) { return writeAllBytes(file.fd, text, path); })) {
    abandonNewFile(file);
    return failure;
  }
  return publishTelling(file, path, kept);
}
