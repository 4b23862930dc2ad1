#pragma once
/// The three generators, one per kind of project, each giving back the
/// list of its steps (steps.h) in the order a run takes them, in the
/// current directory, which is the project root: package tool commands,
/// directories, rendered files, and for the web kinds the workspace
/// defaults last. Each step's failure grade and what it comes after are
/// fixed here: a failed command and a file written only where missing are
/// reported and the run goes on, a backend directory that cannot be made
/// ends the program with status 1, a replaced file or a manifest edit that
/// fails ends it with a fatal failure (status 2). A medium project's
/// frontend steps come after its tool's command, its backend's after the
/// backend folder, and the workspace files after both. What a run learns on
/// its way (did the tool make the app) is a question of the list, answered
/// by the doer; what the list depends on before the run (is a repository
/// there, is create-vite's folder free) is looked at when it is made. How a
/// run with answer options counts and tells its failures is the doer's
/// (doer.h); the success message is the last step.

#include <vector>

#include "config.h"
#include "package_manager.h"
#include "steps.h"

/// Option a: a TypeScript backend on Express or Fastify that serves static
/// files, with Dockerfile, Compose file and workspace files.
std::vector<Step> initializeSmallWebProject(const Config& config);

/// Option b: a React PWA frontend, a TypeScript API backend, an nginx-based
/// Dockerfile, a Compose file, the adjusted frontend manifest and the
/// workspace files.
/// With Config::Frontend "vite" the frontend is made by create-vite instead
/// (initializeMediumViteProject).
std::vector<Step> initializeMediumProject(const Config& config);

/// Option b with a Vite frontend: create-vite's React app with the PWA
/// plugin and its configuration, the same backend, a Dockerfile that builds
/// that frontend, Compose and the workspace files for it. No manifest edit:
/// the port and the proxy live in frontend/vite.config.ts.
std::vector<Step> initializeMediumViteProject(const Config& config);

/// Option c: a new React Native app "MyReactNativeApp", made by the React
/// Native command-line tool. Where the program makes the app's repository
/// itself (`repositoryOfOurOwn`, --git), the tool is told to make none.
/// `pinned` names the tool's exact version (pinned_versions.h); a manager
/// other than npm starts the tool and is the one it sets the app up with.
std::vector<Step> initializeReactNativeProject(bool repositoryOfOurOwn, bool pinned = false,
                                               PackageManager manager = PackageManager::Npm);
