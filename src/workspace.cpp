#include "workspace.h"

#include <string>
#include <vector>

#include "config.h"
#include "disk.h"
#include "steps.h"
#include "template_list.h"

void copy_default_files(Steps& steps, std::int64_t frontendPort, std::int64_t backendPort, FrontendTool tool,
                        bool optionRun) {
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
  const Template* tasks = vite ? &templateNamed("TasksJsonMediumVite") : &templateNamed("TasksJsonMedium");
  const Template* launch = vite ? &templateNamed("LaunchJsonMediumVite") : &templateNamed("LaunchJsonMedium");
  if (!withFrontend) {
    tasks = &templateNamed("TasksJsonSmall");
    launch = &templateNamed("LaunchJsonSmall");
  }
  const Template& gitignore = optionRun ? templateNamed("GitignoreOptionRun") : templateNamed("Git_ignore");
  const Template& dockerignore = vite ? templateNamed("DockerignoreVite") : templateNamed("Dockkerignore");

  steps.makeFolderWhereMissing(vscodeDst, "Error creating .vscode directory: ");
  steps.writeFileWhereMissing(joinPath(utilsDst, gitignore.Path), gitignore.Text, "Error writing .gitignore: ");
  steps.writeFileWhereMissing(joinPath(utilsDst, dockerignore.Path), dockerignore.Text,
                              "Error writing .dockerignore: ");

  const WorkspacePorts ports{.FrontendPort = frontendPort, .BackendPort = backendPort};
  const auto fields = templateFields(ports);
  steps.writeTemplateFileWhereMissing(joinPath(currentDir, tasks->Path), tasks->Text, fields,
                                      "Error writing tasks.json: ");
  steps.writeTemplateFileWhereMissing(joinPath(currentDir, launch->Path), launch->Text, fields,
                                      "Error writing launch.json: ");
}
