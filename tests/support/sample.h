#pragma once
/// The sample project that tests, the template printer and the benchmarks
/// render the compiled-in texts for, and the list of every such text with the
/// record the program renders it with.
///
/// Header only: the list names the texts of src/, and rendering needs the
/// program's engine, which each user links in its own form (the fuzz targets
/// an instrumented one).

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "config.h"
#include "fail.h"
#include "render.h"
#include "textbausteine/backend.h"
#include "textbausteine/container.h"
#include "textbausteine/option_run_files.h"
#include "textbausteine/setup_files.h"
#include "textbausteine/vite_files.h"
#include "utils/ignore_lists.h"
#include "utils/vite_ignore_list.h"
#include "vscode/editor_files.h"
#include "vscode/vite_editor_files.h"

namespace support {

/// A medium Express project named shop-app at the default ports, as the
/// dialogue gathers it.
inline Config sampleConfig(std::string serverChoice = "express") {
  Config config;
  config.DirName = "shop-app";
  config.ServerChoice = std::move(serverChoice);
  config.BackendPort = 8800;
  config.NginxPort = 80;
  config.FrontendPort = 3000;
  return config;
}

/// The two ports of the sample that the editor workspace files show.
inline WorkspacePorts samplePorts(const Config& config = sampleConfig()) {
  return WorkspacePorts{.FrontendPort = config.FrontendPort, .BackendPort = config.BackendPort};
}

/// How the program writes a text: rendered with the project's Config, with
/// the WorkspacePorts, or unchanged.
enum class RenderedWith { kConfig, kWorkspacePorts, kNothing };

struct NamedTemplate {
  std::string_view name;  // the constant's name in src/
  std::string_view text;
  RenderedWith with;
};

/// Every compiled-in text the program writes into a project.
inline constexpr auto kAllTemplates = std::to_array<NamedTemplate>({
    {"BackendTsConfigTemplate", textbausteine::BackendTsConfigTemplate, RenderedWith::kConfig},
    {"SmallWebProjectExpressIndexTemplate", textbausteine::SmallWebProjectExpressIndexTemplate, RenderedWith::kConfig},
    {"SmallWebProjectFastifyIndexTemplate", textbausteine::SmallWebProjectFastifyIndexTemplate, RenderedWith::kConfig},
    {"MediumProjectExpressIndexTemplate", textbausteine::MediumProjectExpressIndexTemplate, RenderedWith::kConfig},
    {"MediumProjectFastifyIndexTemplate", textbausteine::MediumProjectFastifyIndexTemplate, RenderedWith::kConfig},
    {"FrontendTsConfigTemplate", textbausteine::FrontendTsConfigTemplate, RenderedWith::kNothing},
    {"FrontendReactAppEnvTemplate", textbausteine::FrontendReactAppEnvTemplate, RenderedWith::kNothing},
    {"FrontendEnvDevelopmentTemplate", textbausteine::FrontendEnvDevelopmentTemplate, RenderedWith::kConfig},
    {"BackendJestConfigTemplate", textbausteine::BackendJestConfigTemplate, RenderedWith::kNothing},
    {"SmallWebProjectDockerfileTemplate", textbausteine::SmallWebProjectDockerfileTemplate, RenderedWith::kConfig},
    {"MediumProjectDockerfileTemplate", textbausteine::MediumProjectDockerfileTemplate, RenderedWith::kConfig},
    {"DockerComposeTemplate", textbausteine::DockerComposeTemplate, RenderedWith::kConfig},
    {"MediumProjectDockerComposeTemplate", textbausteine::MediumProjectDockerComposeTemplate, RenderedWith::kConfig},
    {"TasksJsonSmall", vscode::TasksJsonSmall, RenderedWith::kWorkspacePorts},
    {"TasksJsonMedium", vscode::TasksJsonMedium, RenderedWith::kWorkspacePorts},
    {"LaunchJsonSmall", vscode::LaunchJsonSmall, RenderedWith::kWorkspacePorts},
    {"LaunchJsonMedium", vscode::LaunchJsonMedium, RenderedWith::kWorkspacePorts},
    {"Git_ignore", utils::Git_ignore, RenderedWith::kNothing},
    {"Dockkerignore", utils::Dockkerignore, RenderedWith::kNothing},
    // A medium project whose frontend create-vite made.
    {"ViteConfigTemplate", textbausteine::ViteConfigTemplate, RenderedWith::kConfig},
    {"MediumProjectViteDockerfileTemplate", textbausteine::MediumProjectViteDockerfileTemplate, RenderedWith::kConfig},
    {"TasksJsonMediumVite", vscode::TasksJsonMediumVite, RenderedWith::kWorkspacePorts},
    {"LaunchJsonMediumVite", vscode::LaunchJsonMediumVite, RenderedWith::kWorkspacePorts},
    {"DockerignoreVite", utils::DockerignoreVite, RenderedWith::kNothing},
    // What a run with answer options writes in their place.
    {"SmallWebProjectExpressIndexOptionRun", textbausteine::SmallWebProjectExpressIndexOptionRun,
     RenderedWith::kConfig},
    {"SmallWebProjectFastifyIndexOptionRun", textbausteine::SmallWebProjectFastifyIndexOptionRun,
     RenderedWith::kConfig},
    {"MediumProjectExpressIndexOptionRun", textbausteine::MediumProjectExpressIndexOptionRun, RenderedWith::kConfig},
    {"MediumProjectFastifyIndexOptionRun", textbausteine::MediumProjectFastifyIndexOptionRun, RenderedWith::kConfig},
    {"MediumProjectDockerfileOptionRun", textbausteine::MediumProjectDockerfileOptionRun, RenderedWith::kConfig},
    {"MediumProjectViteDockerfileOptionRun", textbausteine::MediumProjectViteDockerfileOptionRun,
     RenderedWith::kConfig},
});

/// The text named `name`, or nullptr.
inline const NamedTemplate* findTemplate(std::string_view name) {
  for (const NamedTemplate& entry : kAllTemplates) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

/// `entry` as the program writes it for `config` (its editor files get the
/// ports of `config`), into `out`.
inline Failure renderAsWritten(const NamedTemplate& entry, const Config& config, std::string& out) {
  switch (entry.with) {
    case RenderedWith::kConfig:
      return renderTemplate(entry.name, entry.text, templateFields(config), out);
    case RenderedWith::kWorkspacePorts:
      return renderTemplate(entry.name, entry.text, templateFields(samplePorts(config)), out);
    case RenderedWith::kNothing:
      out = entry.text;
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace support
