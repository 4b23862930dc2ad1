#pragma once
/// The three generators, one per kind of project. Each works strictly in
/// sequence in the current directory, which is the project root: package
/// tool commands through execCommand, directories, rendered files, and for
/// the web kinds the workspace defaults last. Every step is taken through
/// `steps` (steps.h), so planning with the same code gives the plan of the
/// run, and each step's failure grade is fixed here: a failed command and a
/// file written only where missing are reported and the run goes on, a
/// backend directory that cannot be made ends the program with status 1, a
/// replaced file or a manifest edit that fails ends it with a fatal failure
/// (status 2). How a run with answer options counts and tells its failures
/// is the doer's (doer.h); the success message is the generator's last step
/// (Steps::announceDone).

#include "config.h"
#include "steps.h"

/// Option a: a TypeScript backend on Express or Fastify that serves static
/// files, with Dockerfile, Compose file and workspace files.
void initializeSmallWebProject(Steps& steps, Config config);

/// Option b: a React PWA frontend, a TypeScript API backend, an nginx-based
/// Dockerfile, a Compose file, the adjusted frontend manifest and the
/// workspace files.
/// With Config::Frontend "vite" the frontend is made by create-vite instead
/// (initializeMediumViteProject).
void initializeMediumProject(Steps& steps, Config config);

/// Option b with a Vite frontend: create-vite's React app with the PWA
/// plugin and its configuration, the same backend, a Dockerfile that builds
/// that frontend, Compose and the workspace files for it. No manifest edit:
/// the port and the proxy live in frontend/vite.config.ts.
void initializeMediumViteProject(Steps& steps, Config config);

/// Option c: a new React Native app "MyReactNativeApp", made by the React
/// Native command-line tool. Where the program makes the app's repository
/// itself (`repositoryOfOurOwn`, --git), the tool is told to make none.
/// `pinned` names the tool's exact version (pinned_versions.h).
void initializeReactNativeProject(Steps& steps, bool repositoryOfOurOwn, bool pinned = false);
