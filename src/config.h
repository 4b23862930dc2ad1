#pragma once
/// The project settings that the dialogue gathers and the generators use,
/// and the record of the two ports that the editor workspace files show.
///
/// Templates look fields up by name; since C++ has no reflection, each
/// record has one function that lists its fields under their names.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

struct Config {
  std::string DirName;       // sanitised project name: service and container name
  std::string ServerChoice;  // "express" or "fastify"; empty for React Native
  std::int64_t BackendPort = 0;
  std::int64_t NginxPort = 0;
  std::int64_t FrontendPort = 0;
  std::string NginxProxyDefaultConf;  // always empty; no template refers to it
  std::string Frontend;               // a medium project's frontend tool: "cra" or "vite"; empty otherwise
  // A run with answer options, whose backends end on the stop signal and
  // whose medium image runs the backend as process 1
  // (textbausteine/option_run_files.h); no template refers to it.
  bool OptionRun = false;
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
