#include "workspace.h"

#include <string>
#include <vector>

#include "config.h"
#include "disk.h"
#include "steps.h"
#include "utils/ignore_lists.h"
#include "utils/vite_ignore_list.h"
#include "vscode/editor_files.h"
#include "vscode/vite_editor_files.h"

void copy_default_files(Steps& steps, std::int64_t frontendPort, std::int64_t backendPort, FrontendTool tool) {
  std::string currentDir;
  if (auto failure = currentFolder(currentDir)) {
    steps.reportFailure("Error getting current directory: ", *failure);
    return;
  }
  const std::string vscodeDst = joinPath(currentDir, ".vscode");
  const std::string& utilsDst = currentDir;

  // A project without frontend gets the editor files that never mention one;
  // a Vite frontend its own development server's tasks and its build folder
  // left out of the image's context.
  const bool withFrontend = frontendPort != 0;
  const bool vite = withFrontend && tool == FrontendTool::Vite;
  std::string_view tasks = vite ? vscode::TasksJsonMediumVite : vscode::TasksJsonMedium;
  std::string_view launch = vite ? vscode::LaunchJsonMediumVite : vscode::LaunchJsonMedium;
  if (!withFrontend) {
    tasks = vscode::TasksJsonSmall;
    launch = vscode::LaunchJsonSmall;
  }

  steps.makeFolderWhereMissing(vscodeDst, "Error creating .vscode directory: ");
  steps.writeFileWhereMissing(joinPath(utilsDst, ".gitignore"), utils::Git_ignore, "Error writing .gitignore: ");
  steps.writeFileWhereMissing(joinPath(utilsDst, ".dockerignore"),
                              vite ? utils::DockerignoreVite : utils::Dockkerignore, "Error writing .dockerignore: ");

  const WorkspacePorts ports{.FrontendPort = frontendPort, .BackendPort = backendPort};
  const auto fields = templateFields(ports);
  steps.writeTemplateFileWhereMissing(joinPath(vscodeDst, "tasks.json"), tasks, fields, "Error writing tasks.json: ");
  steps.writeTemplateFileWhereMissing(joinPath(vscodeDst, "launch.json"), launch, fields,
                                      "Error writing launch.json: ");
}
