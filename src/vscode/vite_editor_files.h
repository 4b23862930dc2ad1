#pragma once
/// The editor workspace files of a medium project whose frontend create-vite
/// made: .vscode/tasks.json and .vscode/launch.json. Rendered with
/// WorkspacePorts, like the other editor texts, and the same as a medium
/// project's but where the frontend's tools differ.
///
/// Each text is byte-exact JSON once rendered, indented with tabs.

#include <string_view>

namespace vscode {

// clang-format off
/// Tasks of a medium project with a Vite frontend; kill tasks for
/// {{.FrontendPort}} and {{.BackendPort}}. The frontend's tasks run the
/// development server (create-vite's "dev" script). Vite prints
/// "VITE v8.4.4  ready in 410 ms" once its server answers; after a change of
/// vite.config.ts or an .env file it prints "[vite] vite.config.ts changed,
/// restarting server..." and then "[vite] server restarted." once it answers
/// again, or "[vite] server restart failed" while the old one goes on. The
/// task is ready on those and busy from that announcement on; no other line
/// (a hot update, a reload of the page) makes it busy.
inline constexpr std::string_view TasksJsonMediumVite = R"tmpl(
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
				"command": "npm run dev",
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
						"beginsPattern": "restarting server",
						"endsPattern": "ready in \\d+ ms|server restarted|server restart failed"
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
				"command": "npm run dev",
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
						"beginsPattern": "restarting server",
						"endsPattern": "ready in \\d+ ms|server restarted|server restart failed"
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

/// Debug configurations of a medium project with a Vite frontend; the Chrome
/// configurations open {{.FrontendPort}} of localhost. The development
/// server serves the sources below frontend as they lie there (/src/App.tsx
/// is frontend/src/App.tsx), so that folder is the web root.
inline constexpr std::string_view LaunchJsonMediumVite = R"tmpl(
	{
		"version": "0.2.0",
		"configurations": [
			{
				"name": "[Compound] Debug Frontend without Backend",
				"type": "chrome",
				"request": "launch",
				"url": "http://localhost:{{.FrontendPort}}",
				"webRoot": "${workspaceFolder}/frontend",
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
				"webRoot": "${workspaceFolder}/frontend",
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
