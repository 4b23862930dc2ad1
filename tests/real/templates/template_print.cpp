// Prints one compiled-in text, rendered as the program renders it, so that
// the checks of tests/real/templates can hand it to real tools.
//
//   template_print NAME [Field=Value]...
//
// The fields start as the defaults of a run for the project shop-app
// (DirName shop-app, ServerChoice express, ports 8800, 80 and 3000). The
// editor texts get FrontendPort and BackendPort; the ignore lists are
// printed unchanged.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "config.h"
#include "console.h"
#include "render.h"
#include "textbausteine/backend.h"
#include "textbausteine/container.h"
#include "textbausteine/setup_files.h"
#include "utils/ignore_lists.h"
#include "vscode/editor_files.h"

namespace {

constexpr std::pair<std::string_view, std::string_view> kConfigTexts[] = {
    {"BackendTsConfigTemplate", textbausteine::BackendTsConfigTemplate},
    {"SmallWebProjectExpressIndexTemplate", textbausteine::SmallWebProjectExpressIndexTemplate},
    {"SmallWebProjectFastifyIndexTemplate", textbausteine::SmallWebProjectFastifyIndexTemplate},
    {"MediumProjectExpressIndexTemplate", textbausteine::MediumProjectExpressIndexTemplate},
    {"MediumProjectFastifyIndexTemplate", textbausteine::MediumProjectFastifyIndexTemplate},
    {"FrontendTsConfigTemplate", textbausteine::FrontendTsConfigTemplate},
    {"SmallWebProjectDockerfileTemplate", textbausteine::SmallWebProjectDockerfileTemplate},
    {"MediumProjectDockerfileTemplate", textbausteine::MediumProjectDockerfileTemplate},
    {"DockerComposeTemplate", textbausteine::DockerComposeTemplate},
    {"MediumProjectDockerComposeTemplate", textbausteine::MediumProjectDockerComposeTemplate},
};

constexpr std::pair<std::string_view, std::string_view> kEditorTexts[] = {
    {"TasksJsonSmall", vscode::TasksJsonSmall},
    {"TasksJsonMedium", vscode::TasksJsonMedium},
    {"LaunchJsonSmall", vscode::LaunchJsonSmall},
    {"LaunchJsonMedium", vscode::LaunchJsonMedium},
};

constexpr std::pair<std::string_view, std::string_view> kPlainTexts[] = {
    {"Git_ignore", utils::Git_ignore},
    {"Dockkerignore", utils::Dockkerignore},
};

int fail(std::string_view text) {
  writeError("template_print: " + std::string(text) + "\n");
  return 2;
}

bool setField(Config& config, std::string_view assignment) {
  auto equals = assignment.find('=');
  if (equals == std::string_view::npos) return false;
  std::string_view name = assignment.substr(0, equals);
  std::string value(assignment.substr(equals + 1));
  if (name == "DirName")
    config.DirName = value;
  else if (name == "ServerChoice")
    config.ServerChoice = value;
  else if (name == "BackendPort")
    config.BackendPort = std::stoll(value);
  else if (name == "NginxPort")
    config.NginxPort = std::stoll(value);
  else if (name == "FrontendPort")
    config.FrontendPort = std::stoll(value);
  else
    return false;
  return true;
}

std::string_view find(std::span<const std::pair<std::string_view, std::string_view>> texts, std::string_view name) {
  for (const auto& [textName, text] : texts) {
    if (textName == name) return text;
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return fail("usage: template_print NAME [Field=Value]...");
  const std::string_view name = argv[1];
  Config config;
  config.DirName = "shop-app";
  config.ServerChoice = "express";
  config.BackendPort = 8800;
  config.NginxPort = 80;
  config.FrontendPort = 3000;
  for (int i = 2; i < argc; ++i) {
    try {
      if (!setField(config, argv[i])) return fail(std::string("not a field assignment: ") + argv[i]);
    } catch (const std::exception&) {
      return fail(std::string("not a number: ") + argv[i]);
    }
  }

  std::string out;
  Failure failure;
  if (std::string_view text = find(kConfigTexts, name); !text.empty()) {
    failure = renderTemplate("", text, templateFields(config), out);
  } else if (std::string_view text = find(kEditorTexts, name); !text.empty()) {
    const WorkspacePorts ports{.FrontendPort = config.FrontendPort, .BackendPort = config.BackendPort};
    failure = renderTemplate("template", text, templateFields(ports), out);
  } else if (std::string_view text = find(kPlainTexts, name); !text.empty()) {
    out = text;
  } else {
    return fail("no text named " + std::string(name));
  }
  if (failure) return fail(*failure);
  writeOut(out);
  return 0;
}
