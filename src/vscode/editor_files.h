#pragma once
/// The editor workspace files of a web project: .vscode/tasks.json and
/// .vscode/launch.json, each for a project without frontend (Small) and with
/// one (Medium). Rendered with WorkspacePorts.
///
/// Each text is byte-exact JSON once rendered, indented with tabs. The Windows
/// kill command keeps its doubled percent signs, and the editor variables
/// such as ${workspaceFolder} are the editor's, not placeholders.

#include <string_view>

namespace vscode {

// clang-format off
/// Tasks of a project without frontend; {{.BackendPort}} in its kill task.
inline constexpr std::string_view TasksJsonSmall = R"tmpl(
	{
		"version": "2.0.0",
		"tasks": [
			{
				"label": "Kill{{.BackendPort}}",
				"type": "shell",
				"windows": {
					"command": "netstat -ano | findstr :{{.BackendPort}} | for /F \"tokens=5\" %%a in ('more') do taskkill /PID %%a /F"
				},
				"linux": {
					"command": "fuser -k {{.BackendPort}}/tcp"
				},
				"osx": {
					"command": "lsof -ti:{{.BackendPort}} | xargs kill"
				},
				"presentation": {
					"reveal": "always",
					"panel": "new"
				},
				"problemMatcher": []
			},
			{
				"label": "Install Backend Dependencies",
				"type": "shell",
				"command": "npm install",
				"options": {
					"cwd": "${workspaceFolder}/backend"
				}
			},
			{
				"label": "Start Backend",
				"type": "shell",
				"command": "npx ts-node src/index.ts",
				"options": {
					"cwd": "${workspaceFolder}/backend"
				},
				"isBackground": true,
				"problemMatcher": {
					"owner": "typescript",
					"pattern": {
						"regexp": "^.*$",
						"file": 1,
						"location": 2,
						"message": 3
					},
					"background": {
						"activeOnStart": true,
						"beginsPattern": "^.*$",
						"endsPattern": "^Server läuft.*$"
					}
				}
			},
			{
				"type": "shell",
				"label": "Docker Build",
				"command": "docker build --build-arg NODE_VERSION=$(node -v) -t ${workspaceFolderBasename} .",
				"group": "build"
			},
			{
				"label": "Terminate All Tasks",
				"command": "echo ${input:terminate}",
				"type": "shell",
				"problemMatcher": []
			}
		],
		"inputs": [
			{
				"id": "terminate",
				"type": "command",
				"command": "workbench.action.tasks.terminate",
				"args": "terminateAll"
			}
		]
	}
)tmpl";

/// Tasks of a project with frontend; kill tasks for {{.FrontendPort}} and
/// {{.BackendPort}}. The development server's task is ready on the line that
/// ends each of its compiles ("webpack compiled successfully", "... with 1
/// warning", "... with 2 errors"), printed when it serves the app, and busy
/// again from "Compiling..." (a change to a source) on.
inline constexpr std::string_view TasksJsonMedium = R"tmpl(
	{
		"version": "2.0.0",
		"tasks": [
			{
				"label": "Kill{{.FrontendPort}}",
				"type": "shell",
				"windows": {
					"command": "netstat -ano | findstr :{{.FrontendPort}} | for /F \"tokens=5\" %%a in ('more') do taskkill /PID %%a /F"
				},
				"linux": {
					"command": "fuser -k {{.FrontendPort}}/tcp"
				},
				"osx": {
					"command": "lsof -ti:{{.FrontendPort}} | xargs kill"
				},
				"presentation": {
					"reveal": "always",
					"panel": "new"
				},
				"problemMatcher": []
			},
			{
				"label": "Kill{{.BackendPort}}",
				"type": "shell",
				"windows": {
					"command": "netstat -ano | findstr :{{.BackendPort}} | for /F \"tokens=5\" %%a in ('more') do taskkill /PID %%a /F"
				},
				"linux": {
					"command": "fuser -k {{.BackendPort}}/tcp"
				},
				"osx": {
					"command": "lsof -ti:{{.BackendPort}} | xargs kill"
				},
				"presentation": {
					"reveal": "always",
					"panel": "new"
				},
				"problemMatcher": []
			},
			{
				"label": "Install Backend Dependencies",
				"type": "shell",
				"command": "npm install",
				"options": {
					"cwd": "${workspaceFolder}/backend"
				}
			},
			{
				"label": "Start Backend",
				"type": "shell",
				"command": "npx ts-node src/index.ts",
				"options": {
					"cwd": "${workspaceFolder}/backend"
				},
				"isBackground": true,
				"problemMatcher": {
					"owner": "typescript",
					"pattern": {
						"regexp": "^.*$",
						"file": 1,
						"location": 2,
						"message": 3
					},
					"background": {
						"activeOnStart": true,
						"beginsPattern": "^.*$",
						"endsPattern": "^Server läuft.*$"
					}
				}
			},
			{
				"label": "Start Frontend",
				"type": "shell",
				"command": "npm start",
				"options": {
					"cwd": "${workspaceFolder}/frontend"
				},
				"isBackground": true,
				"problemMatcher": {
					"owner": "javascript",
					"pattern": {
						"regexp": "^.*$",
						"file": 1,
						"location": 2,
						"message": 3
					},
					"background": {
						"activeOnStart": true,
						"beginsPattern": "^Compiling\\.\\.\\.$",
						"endsPattern": "^webpack compiled"
					}
				}
			},
			{
				"type": "shell",
				"label": "Docker Build",
				"command": "docker build --build-arg NODE_VERSION=$(node -v) -t ${workspaceFolderBasename} .",
				"group": "build"
			},
			{
				"label": "Terminate All Tasks",
				"command": "echo ${input:terminate}",
				"type": "shell",
				"problemMatcher": []
			},
			{
				"label": "only Frontend",
				"type": "shell",
				"command": "npm start",
				"dependsOn": ["Start Backend"],
				"options": {
					"cwd": "${workspaceFolder}/frontend"
				},
				"isBackground": true,
				"problemMatcher": {
					"owner": "javascript",
					"pattern": {
						"regexp": "^.*$",
						"file": 1,
						"location": 2,
						"message": 3
					},
					"background": {
						"activeOnStart": true,
						"beginsPattern": "^Compiling\\.\\.\\.$",
						"endsPattern": "^webpack compiled"
					}
				}
			}
		],
		"inputs": [
			{
				"id": "terminate",
				"type": "command",
				"command": "workbench.action.tasks.terminate",
				"args": "terminateAll"
			}
		]
	}
)tmpl";

/// Debug configurations of a project without frontend; no placeholder.
inline constexpr std::string_view LaunchJsonSmall = R"tmpl(
	{
		"version": "0.2.0",
		"configurations": [
			{
				"type": "node",
				"request": "launch",
				"name": "Debug Jest Tests",
				"program": "${workspaceRoot}/backend/node_modules/jest/bin/jest",
				"args": ["--runInBand"],
				"cwd": "${workspaceRoot}/backend",
				"console": "integratedTerminal",
				"internalConsoleOptions": "neverOpen"
			},
			{
				"type": "node",
				"request": "launch",
				"name": "Debug Backend",
				"skipFiles": ["<node_internals>/**", "node_modules/**"],
				"cwd": "${workspaceFolder}/backend",
				"internalConsoleOptions": "openOnSessionStart",
				"env": {
					"LOCAL_MODE": "true"
				},
				"args": [
					"node_modules/ts-node/dist/bin.js",
					"--project",
					"${workspaceFolder}/backend/tsconfig.json",
					"-r",
					"tsconfig-paths/register",
					"src/index.ts"
				],
				"runtimeArgs": ["-r", "ts-node/register", "--unhandled-rejections=strict", "--nolazy"],
				"program": "${workspaceFolder}/backend/src/index.ts",
				"preLaunchTask": "Install Backend Dependencies"
			}
		]
	}
)tmpl";

/// Debug configurations of a project with frontend; the Chrome configurations
/// open {{.FrontendPort}} of localhost.
inline constexpr std::string_view LaunchJsonMedium = R"tmpl(
	{
		"version": "0.2.0",
		"configurations": [
			{
				"name": "[Compound] Debug Frontend without Backend",
				"type": "chrome",
				"request": "launch",
				"url": "http://localhost:{{.FrontendPort}}",
				"webRoot": "${workspaceFolder}/frontend/src",
				"preLaunchTask": "Start Frontend",
				"postDebugTask": "Terminate All Tasks",
				"sourceMaps": true,
				"skipFiles": ["node_modules/**"],
				"runtimeExecutable": "/Applications/Google Chrome.app/Contents/MacOS/Google Chrome",
				"presentation": {
					"hidden": true
				}
			},
			{
				"type": "node",
				"request": "launch",
				"name": "Debug Jest Tests",
				"program": "${workspaceRoot}/backend/node_modules/jest/bin/jest",
				"args": ["--runInBand"],
				"cwd": "${workspaceRoot}/backend",
				"console": "integratedTerminal",
				"internalConsoleOptions": "neverOpen"
			},
			{
				"type": "node",
				"request": "launch",
				"name": "Debug Backend",
				"skipFiles": ["<node_internals>/**", "node_modules/**"],
				"cwd": "${workspaceFolder}/backend",
				"internalConsoleOptions": "openOnSessionStart",
				"env": {
					"LOCAL_MODE": "true"
				},
				"args": [
					"node_modules/ts-node/dist/bin.js",
					"--project",
					"${workspaceFolder}/backend/tsconfig.json",
					"-r",
					"tsconfig-paths/register",
					"src/index.ts"
				],
				"runtimeArgs": ["-r", "ts-node/register", "--unhandled-rejections=strict", "--nolazy"],
				"program": "${workspaceFolder}/backend/src/index.ts",
				"preLaunchTask": "Install Backend Dependencies"
			},
			{
				"name": "Debug Frontend",
				"type": "chrome",
				"request": "launch",
				"url": "http://localhost:{{.FrontendPort}}",
				"webRoot": "${workspaceFolder}/frontend/src",
				"preLaunchTask": "only Frontend",
				"postDebugTask": "Terminate All Tasks",
				"sourceMaps": true,
				"skipFiles": ["node_modules/**"],
				"runtimeExecutable": "/Applications/Google Chrome.app/Contents/MacOS/Google Chrome"
			}
		],
		"compounds": [
			{
				"name": "Debug Frontend and Backend",
				"configurations": ["Debug Backend", "[Compound] Debug Frontend without Backend"]
			}
		]
	}
)tmpl";
// clang-format on

}  // namespace vscode
