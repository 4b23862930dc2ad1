#pragma once
/// Every text the program writes into a project, listed once: the name of
/// its constant (in textbausteine/, vscode/ or utils/), the path it is
/// written at from the project's root, the text, the record whose fields
/// it is rendered with, and whether a run replaces the file or writes it
/// only where nothing is. The golden files (one per entry, named after it),
/// the test tools and the generators' steps take the texts from here.
///
/// A step names its entry when the program is compiled:
///   const Template& tsconfig = templateNamed("BackendTsConfigTemplate");

#include <array>
#include <string>
#include <string_view>

#include "template_entry.h"
#include "textbausteine/backend.h"
#include "textbausteine/container.h"
#include "textbausteine/manager_images.h"
#include "textbausteine/option_run_files.h"
#include "textbausteine/setup_files.h"
#include "textbausteine/vite_files.h"
#include "textbausteine/vite_page.h"
#include "utils/ignore_lists.h"
#include "utils/option_run_ignore_list.h"
#include "utils/vite_ignore_list.h"
#include "vscode/editor_files.h"
#include "vscode/manager_editor_files.h"
#include "vscode/vite_editor_files.h"

// clang-format off
inline constexpr auto kTemplates = std::to_array<Template>({
    // The backend of both web kinds: its compiler's configuration, its source
    // for each kind and server, and its test set-up.
    {"BackendTsConfigTemplate", "backend/tsconfig.json", textbausteine::BackendTsConfigTemplate, RenderedWith::kConfig, WriteMode::kReplaced},
    {"SmallWebProjectExpressIndexTemplate", "backend/src/index.ts", textbausteine::SmallWebProjectExpressIndexTemplate, RenderedWith::kConfig, WriteMode::kReplaced},
    {"SmallWebProjectFastifyIndexTemplate", "backend/src/index.ts", textbausteine::SmallWebProjectFastifyIndexTemplate, RenderedWith::kConfig, WriteMode::kReplaced},
    {"MediumProjectExpressIndexTemplate", "backend/src/index.ts", textbausteine::MediumProjectExpressIndexTemplate, RenderedWith::kConfig, WriteMode::kReplaced},
    {"MediumProjectFastifyIndexTemplate", "backend/src/index.ts", textbausteine::MediumProjectFastifyIndexTemplate, RenderedWith::kConfig, WriteMode::kReplaced},
    {"BackendJestConfigTemplate", "backend/jest.config.js", textbausteine::BackendJestConfigTemplate, RenderedWith::kNothing, WriteMode::kWhereMissing},
    // What a create-react-app frontend is given.
    {"FrontendTsConfigTemplate", "frontend/tsconfig.json", textbausteine::FrontendTsConfigTemplate, RenderedWith::kNothing, WriteMode::kWhereMissing},
    {"FrontendReactAppEnvTemplate", "frontend/src/react-app-env.d.ts", textbausteine::FrontendReactAppEnvTemplate, RenderedWith::kNothing, WriteMode::kWhereMissing},
    {"FrontendEnvDevelopmentTemplate", "frontend/.env.development", textbausteine::FrontendEnvDevelopmentTemplate, RenderedWith::kConfig, WriteMode::kWhereMissing},
    // The image and the Compose file of each kind.
    {"SmallWebProjectDockerfileTemplate", "Dockerfile", textbausteine::SmallWebProjectDockerfileTemplate, RenderedWith::kConfig, WriteMode::kReplaced},
    {"MediumProjectDockerfileTemplate", "Dockerfile", textbausteine::MediumProjectDockerfileTemplate, RenderedWith::kConfig, WriteMode::kReplaced},
    {"DockerComposeTemplate", "docker-compose.yml", textbausteine::DockerComposeTemplate, RenderedWith::kConfig, WriteMode::kReplaced},
    {"MediumProjectDockerComposeTemplate", "docker-compose.yml", textbausteine::MediumProjectDockerComposeTemplate, RenderedWith::kConfig, WriteMode::kReplaced},
    // The editor workspace and the ignore lists.
    {"TasksJsonSmall", ".vscode/tasks.json", vscode::TasksJsonSmall, RenderedWith::kWorkspacePorts, WriteMode::kWhereMissing},
    {"TasksJsonMedium", ".vscode/tasks.json", vscode::TasksJsonMedium, RenderedWith::kWorkspacePorts, WriteMode::kWhereMissing},
    {"LaunchJsonSmall", ".vscode/launch.json", vscode::LaunchJsonSmall, RenderedWith::kWorkspacePorts, WriteMode::kWhereMissing},
    {"LaunchJsonMedium", ".vscode/launch.json", vscode::LaunchJsonMedium, RenderedWith::kWorkspacePorts, WriteMode::kWhereMissing},
    {"Git_ignore", ".gitignore", utils::Git_ignore, RenderedWith::kNothing, WriteMode::kWhereMissing},
    {"Dockkerignore", ".dockerignore", utils::Dockkerignore, RenderedWith::kNothing, WriteMode::kWhereMissing},
    // A medium project whose frontend create-vite made.
    {"ViteConfigTemplate", "frontend/vite.config.ts", textbausteine::ViteConfigTemplate, RenderedWith::kConfig, WriteMode::kReplaced},
    {"MediumProjectViteDockerfileTemplate", "Dockerfile", textbausteine::MediumProjectViteDockerfileTemplate, RenderedWith::kConfig, WriteMode::kReplaced},
    {"TasksJsonMediumVite", ".vscode/tasks.json", vscode::TasksJsonMediumVite, RenderedWith::kWorkspacePorts, WriteMode::kWhereMissing},
    {"LaunchJsonMediumVite", ".vscode/launch.json", vscode::LaunchJsonMediumVite, RenderedWith::kWorkspacePorts, WriteMode::kWhereMissing},
    {"DockerignoreVite", ".dockerignore", utils::DockerignoreVite, RenderedWith::kNothing, WriteMode::kWhereMissing},
    {"ViteIndexHtmlTemplate", "frontend/index.html", textbausteine::ViteIndexHtmlTemplate, RenderedWith::kConfig, WriteMode::kReplaced},
    // What a run with answer options writes in their place.
    {"SmallWebProjectExpressIndexOptionRun", "backend/src/index.ts", textbausteine::SmallWebProjectExpressIndexOptionRun, RenderedWith::kConfig, WriteMode::kReplaced},
    {"SmallWebProjectFastifyIndexOptionRun", "backend/src/index.ts", textbausteine::SmallWebProjectFastifyIndexOptionRun, RenderedWith::kConfig, WriteMode::kReplaced},
    {"MediumProjectExpressIndexOptionRun", "backend/src/index.ts", textbausteine::MediumProjectExpressIndexOptionRun, RenderedWith::kConfig, WriteMode::kReplaced},
    {"MediumProjectFastifyIndexOptionRun", "backend/src/index.ts", textbausteine::MediumProjectFastifyIndexOptionRun, RenderedWith::kConfig, WriteMode::kReplaced},
    {"MediumProjectDockerfileOptionRun", "Dockerfile", textbausteine::MediumProjectDockerfileOptionRun, RenderedWith::kConfig, WriteMode::kReplaced},
    {"SmallWebProjectDockerfileOptionRun", "Dockerfile", textbausteine::SmallWebProjectDockerfileOptionRun, RenderedWith::kConfig, WriteMode::kReplaced},
    {"DockerComposeOptionRun", "docker-compose.yml", textbausteine::DockerComposeOptionRun, RenderedWith::kConfig, WriteMode::kReplaced},
    {"MediumProjectDockerComposeOptionRun", "docker-compose.yml", textbausteine::MediumProjectDockerComposeOptionRun, RenderedWith::kConfig, WriteMode::kReplaced},
    {"GitignoreOptionRun", ".gitignore", utils::GitignoreOptionRun, RenderedWith::kNothing, WriteMode::kWhereMissing},
    {"MediumProjectViteDockerfileOptionRun", "Dockerfile", textbausteine::MediumProjectViteDockerfileOptionRun, RenderedWith::kConfig, WriteMode::kReplaced},
    // What a run with answer options and another package manager than npm
    // writes in their place.
    {"SmallWebProjectDockerfilePnpm", "Dockerfile", textbausteine::SmallWebProjectDockerfilePnpm, RenderedWith::kConfig, WriteMode::kReplaced},
    {"MediumProjectViteDockerfilePnpm", "Dockerfile", textbausteine::MediumProjectViteDockerfilePnpm, RenderedWith::kConfig, WriteMode::kReplaced},
    {"TasksJsonSmallPnpm", ".vscode/tasks.json", vscode::TasksJsonSmallPnpm, RenderedWith::kWorkspacePorts, WriteMode::kWhereMissing},
    {"TasksJsonMediumVitePnpm", ".vscode/tasks.json", vscode::TasksJsonMediumVitePnpm, RenderedWith::kWorkspacePorts, WriteMode::kWhereMissing},
    {"SmallWebProjectDockerfileYarn", "Dockerfile", textbausteine::SmallWebProjectDockerfileYarn, RenderedWith::kConfig, WriteMode::kReplaced},
    {"MediumProjectViteDockerfileYarn", "Dockerfile", textbausteine::MediumProjectViteDockerfileYarn, RenderedWith::kConfig, WriteMode::kReplaced},
    {"TasksJsonSmallYarn", ".vscode/tasks.json", vscode::TasksJsonSmallYarn, RenderedWith::kWorkspacePorts, WriteMode::kWhereMissing},
    {"TasksJsonMediumViteYarn", ".vscode/tasks.json", vscode::TasksJsonMediumViteYarn, RenderedWith::kWorkspacePorts, WriteMode::kWhereMissing},
    {"GitignoreOptionRunYarn", ".gitignore", utils::GitignoreOptionRunYarn, RenderedWith::kNothing, WriteMode::kWhereMissing},
    {"SmallWebProjectDockerfileBun", "Dockerfile", textbausteine::SmallWebProjectDockerfileBun, RenderedWith::kConfig, WriteMode::kReplaced},
    {"MediumProjectViteDockerfileBun", "Dockerfile", textbausteine::MediumProjectViteDockerfileBun, RenderedWith::kConfig, WriteMode::kReplaced},
    {"TasksJsonSmallBun", ".vscode/tasks.json", vscode::TasksJsonSmallBun, RenderedWith::kWorkspacePorts, WriteMode::kWhereMissing},
    {"TasksJsonMediumViteBun", ".vscode/tasks.json", vscode::TasksJsonMediumViteBun, RenderedWith::kWorkspacePorts, WriteMode::kWhereMissing},
});
// clang-format on

/// The entry named `name`, found when the program is compiled: a name that
/// is not listed stops the build.
consteval const Template& templateNamed(std::string_view name) {
  for (const Template& entry : kTemplates) {
    if (entry.Name == name) return entry;
  }
  throw "no template of that name in kTemplates";  // the build stops here
}
