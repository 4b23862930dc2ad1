#pragma once
/// What the program knows of each text it writes into a project (the list
/// of them is template_list.h): its entry, and how an entry is found and
/// rendered at run time. Code that only looks entries up includes this
/// file, which holds none of the texts.

#include <string>
#include <string_view>

#include "config.h"
#include "failure.h"
#include "write_mode.h"

/// The record a text is rendered with: the project's Config, the two ports
/// of the editor files (WorkspacePorts), or none (written unchanged).
enum class RenderedWith { kConfig, kWorkspacePorts, kNothing };

struct Template {
  std::string_view Name;  // the constant's name
  std::string_view Path;  // from the project's root
  std::string_view Text;
  RenderedWith Fields;
  WriteMode Mode;
};

/// The entry named `name`, or nullptr (for a name that comes at run time).
const Template* findTemplate(std::string_view name);

/// The entry whose text is `text`, byte for byte, or nullptr; no two texts
/// of the list are alike.
const Template* templateWithText(std::string_view text);

/// The ports of the editor files of a project with `config`: its frontend's
/// (0 without frontend) and its backend's.
inline WorkspacePorts workspacePortsOf(const Config& config) {
  return WorkspacePorts{.FrontendPort = config.FrontendPort, .BackendPort = config.BackendPort};
}

/// `entry` as a run for `config` writes it, into `out`: rendered with the
/// fields of `config` or of its workspace ports, or the text unchanged. A
/// failure is the template engine's.
Failure renderAsWritten(const Template& entry, const Config& config, std::string& out);
