#pragma once
/// The workspace defaults every web project is given but a user may already
/// keep: .vscode with tasks.json and launch.json, .gitignore and
/// .dockerignore, each written only where nothing exists at its path. Each
/// failure is reported with one English line on standard output and the
/// next file is tried.

#include <cstdint>
#include <vector>

#include "package_manager.h"
#include "steps.h"

/// The tool that made a medium project's frontend, whose editor files and
/// .dockerignore follow it.
enum class FrontendTool { CreateReactApp, Vite };

/// The steps that lay the five down in the current directory, by absolute
/// paths; the editor files come after their folder. A `frontendPort` of 0
/// picks the editor files of a project without frontend, whatever `tool`
/// says; a run with answer options (`optionRun`) writes its own .gitignore
/// (yarn's with what yarn's installs write), and one with another package
/// manager than npm its own tasks.
/// Where the current directory cannot be learned, the one step is the
/// failure, which the run reports.
std::vector<Step> copy_default_files(std::int64_t frontendPort, std::int64_t backendPort,
                                     FrontendTool tool = FrontendTool::CreateReactApp, bool optionRun = false,
                                     PackageManager manager = PackageManager::Npm);
