#include "writers.h"

#include <string>

#include "disk.h"
#include "render.h"

void replaceFileFromTemplate(const std::string& path, std::string_view templateText,
                             std::span<const TemplateField> data, CallSite caller) {
  // Failure traces name the operation as the program always has.
  constexpr std::string_view kOperation = "generateFileFromTemplate";
  std::string rendered;
  if (auto failure = renderTemplate("", templateText, data, rendered)) fatalFailure(*failure, kOperation, caller);
  if (auto failure = replaceFileWhole(path, rendered)) fatalFailure(*failure, kOperation, caller);
}

Failure makeFolderWhereMissing(const std::string& path) {
  if (!isMissing(path)) return std::nullopt;
  return makeDirectories(path, 0755);
}

Failure writeFileWhereMissing(const std::string& path, std::string_view content) {
  if (!isMissing(path)) return std::nullopt;
  NewFile file;
  if (auto failure = openNewFile(path, 0644, file)) return failure;
  if (auto failure = writeAllBytes(file.fd, content, path)) {
    abandonNewFile(file);
    return failure;
  }
  return publishNewFile(file, path);
}

Failure writeTemplateFileWhereMissing(const std::string& path, std::string_view templateText,
                                      std::span<const TemplateField> data) {
  if (!isMissing(path)) return std::nullopt;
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
  return publishNewFile(file, path);
}
