#include "workspace.h"

#include <string>
#include <vector>

#include "config.h"
#include "disk.h"
#include "steps.h"
#include "template_list.h"

namespace {

// The tasks of another package manager than npm, where it has its own: a
// project without frontend and one with Vite's (create-react-app's takes
// npm alone).
const Template* managerTasks(PackageManager manager, bool withFrontend) {
  switch (manager) {
    case PackageManager::Pnpm:
      return withFrontend ? &templateNamed("TasksJsonMediumVitePnpm") : &templateNamed("TasksJsonSmallPnpm");
    case PackageManager::Yarn:
      return withFrontend ? &templateNamed("TasksJsonMediumViteYarn") : &templateNamed("TasksJsonSmallYarn");
    case PackageManager::Bun:
      return withFrontend ? &templateNamed("TasksJsonMediumViteBun") : &templateNamed("TasksJsonSmallBun");
    case PackageManager::Npm:
      break;
  }
  return nullptr;
}

}  // namespace

std::vector<Step> copy_default_files(std::int64_t frontendPort, std::int64_t backendPort, FrontendTool tool,
                                     bool optionRun, PackageManager manager) {
  std::string currentDir;
  if (auto failure = currentFolder(currentDir)) return {reportFailure("Error getting current directory: ", *failure)};
  const std::string vscodeDst = joinPath(currentDir, ".vscode");
  const std::string& utilsDst = currentDir;

  // A project without frontend gets the editor files that never mention one;
  // a Vite frontend its own development server's tasks and its build folder
  // left out of the image's context.
  const bool withFrontend = frontendPort != 0;
  const bool vite = withFrontend && tool == FrontendTool::Vite;
  const Template* tasks = vite ? &templateNamed("TasksJsonMediumVite") : &templateNamed("TasksJsonMedium");
  const Template* launch = vite ? &templateNamed("LaunchJsonMediumVite") : &templateNamed("LaunchJsonMedium");
  if (!withFrontend) {
    tasks = &templateNamed("TasksJsonSmall");
    launch = &templateNamed("LaunchJsonSmall");
  }
  if (!withFrontend || vite) {
    if (const Template* own = managerTasks(manager, withFrontend)) tasks = own;
  }
  // yarn writes its install state beside each package at every install.
  const Template& gitignore = !optionRun                        ? templateNamed("Git_ignore")
                              : manager == PackageManager::Yarn ? templateNamed("GitignoreOptionRunYarn")
                                                                : templateNamed("GitignoreOptionRun");
  const Template& dockerignore = vite ? templateNamed("DockerignoreVite") : templateNamed("Dockkerignore");

  const WorkspacePorts ports{.FrontendPort = frontendPort, .BackendPort = backendPort};
  const auto fields = ownedFields(templateFields(ports));
  std::vector<Step> steps;
  const std::size_t folder = add(steps, makeFolderWhereMissing(vscodeDst, "Error creating .vscode directory: "));
  add(steps, writeFileWhereMissing(joinPath(utilsDst, gitignore.Path), std::string(gitignore.Text),
                                   "Error writing .gitignore: "));
  add(steps, writeFileWhereMissing(joinPath(utilsDst, dockerignore.Path), std::string(dockerignore.Text),
                                   "Error writing .dockerignore: "));
  add(steps, writeTemplateFileWhereMissing(joinPath(currentDir, tasks->Path), std::string(tasks->Text), fields,
                                           "Error writing tasks.json: ", {folder}));
  add(steps, writeTemplateFileWhereMissing(joinPath(currentDir, launch->Path), std::string(launch->Text), fields,
                                           "Error writing launch.json: ", {folder}));
  return steps;
}
