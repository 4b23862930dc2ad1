#include "workspace.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "config.h"
#include "disk.h"
#include "steps.h"
#include "utils/ignore_lists.h"
#include "vscode/editor_files.h"

namespace {

Failure currentDirectory(std::string& dir) {
  std::vector<char> buffer(4096);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      dir = buffer.data();
      return std::nullopt;
    }
    if (errno != ERANGE) return std::string("getcwd: ") + std::strerror(errno);
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

void copy_default_files(Steps& steps, std::int64_t frontendPort, std::int64_t backendPort) {
  std::string currentDir;
  if (auto failure = currentDirectory(currentDir)) {
    steps.reportFailure("Error getting current directory: ", *failure);
    return;
  }
  const std::string vscodeDst = joinPath(currentDir, ".vscode");
  const std::string& utilsDst = currentDir;

  steps.makeFolderWhereMissing(vscodeDst, "Error creating .vscode directory: ");
  steps.writeFileWhereMissing(joinPath(utilsDst, ".gitignore"), utils::Git_ignore, "Error writing .gitignore: ");
  steps.writeFileWhereMissing(joinPath(utilsDst, ".dockerignore"), utils::Dockkerignore,
                              "Error writing .dockerignore: ");

  // A project without frontend gets the editor files that never mention one.
  const bool withFrontend = frontendPort != 0;
  const WorkspacePorts ports{.FrontendPort = frontendPort, .BackendPort = backendPort};
  const auto fields = templateFields(ports);
  steps.writeTemplateFileWhereMissing(joinPath(vscodeDst, "tasks.json"),
                                      withFrontend ? vscode::TasksJsonMedium : vscode::TasksJsonSmall, fields,
                                      "Error writing tasks.json: ");
  steps.writeTemplateFileWhereMissing(joinPath(vscodeDst, "launch.json"),
                                      withFrontend ? vscode::LaunchJsonMedium : vscode::LaunchJsonSmall, fields,
                                      "Error writing launch.json: ");
}
