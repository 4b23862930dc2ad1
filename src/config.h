#pragma once
/// The project settings that the dialogue gathers and the generators use,
/// the words their answers hold, and the record of the two ports that the
/// editor workspace files show.
///
/// Templates look fields up by name; since C++ has no reflection, each
/// record has one function that lists its fields under their names.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

/// The backend's servers, as the answer names them.
inline constexpr std::string_view kExpress = "express";
inline constexpr std::string_view kFastify = "fastify";
inline constexpr std::array<std::string_view, 2> kServers = {kExpress, kFastify};

/// A medium project's frontend tools, as the answer names them:
/// create-react-app, the one the dialogue makes, and create-vite.
inline constexpr std::string_view kCreateReactApp = "cra";
inline constexpr std::string_view kVite = "vite";
inline constexpr std::array<std::string_view, 2> kFrontendTools = {kCreateReactApp, kVite};

/// The package managers a project can be made with, as the answer names
/// them; the first is the one a run without answer options always uses.
/// package_manager.h has their words, in the same order.
inline constexpr std::string_view kNpm = "npm";
inline constexpr std::array<std::string_view, 4> kPackageManagers = {kNpm, "pnpm", "yarn", "bun"};

/// The folder of the React Native app: the React Native tool's init makes
/// it, whatever the project's name. A C string, so that it stands as it is
/// among the words of a command as well as in a text.
inline constexpr const char* kReactNativeApp = "MyReactNativeApp";

struct Config {
  std::string DirName;       // sanitised project name: service and container name
  std::string ServerChoice;  // one of kServers; empty for React Native
  std::int64_t BackendPort = 0;
  std::int64_t NginxPort = 0;
  std::int64_t FrontendPort = 0;
  std::string NginxProxyDefaultConf;        // always empty; no template refers to it
  std::string Frontend;                     // a medium project's frontend tool, one of kFrontendTools; empty otherwise
  std::string Manager = std::string(kNpm);  // the package manager, one of kPackageManagers; no template refers to it
  // A run with answer options, whose backends end on the stop signal and
  // whose medium image runs the backend as process 1
  // (textbausteine/option_run_files.h); no template refers to it.
  bool OptionRun = false;
  // A run with answer options without --latest: every package and tool at
  // its exact version (pinned_versions.h); no template refers to it.
  bool Pinned = false;

  /// Whether create-vite makes the frontend; otherwise a medium project's is
  /// create-react-app's.
  [[nodiscard]] bool usesVite() const { return Frontend == kVite; }
};

struct WorkspacePorts {
  std::int64_t FrontendPort = 0;
  std::int64_t BackendPort = 0;
};

/// One field of a record as a template sees it: integers print in decimal,
/// texts print their bytes unchanged.
struct TemplateField {
  std::string_view name;
  std::variant<std::int64_t, std::string_view> value;
};

/// The fields of `config`. The texts point into `config`, which must outlive
/// the result.
inline std::array<TemplateField, 7> templateFields(const Config& config) {
  return {{
      {"DirName", std::string_view(config.DirName)},
      {"ServerChoice", std::string_view(config.ServerChoice)},
      {"BackendPort", config.BackendPort},
      {"NginxPort", config.NginxPort},
      {"FrontendPort", config.FrontendPort},
      {"NginxProxyDefaultConf", std::string_view(config.NginxProxyDefaultConf)},
      {"Frontend", std::string_view(config.Frontend)},
  }};
}

inline std::array<TemplateField, 2> templateFields(const WorkspacePorts& ports) {
  return {{
      {"FrontendPort", ports.FrontendPort},
      {"BackendPort", ports.BackendPort},
  }};
}
