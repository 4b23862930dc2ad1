#pragma once
/// The sample project that tests, the template printer and the benchmarks
/// render the compiled-in texts for (the program's list of them is
/// template_list.h).
///
/// Header only: it builds on the program's records, which each user links
/// in its own form (the fuzz targets an instrumented one).

#include <string>
#include <utility>

#include "config.h"
#include "template_entry.h"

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
inline WorkspacePorts samplePorts(const Config& config = sampleConfig()) { return workspacePortsOf(config); }

}  // namespace support
