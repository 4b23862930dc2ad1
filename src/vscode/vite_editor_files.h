#pragma once
/// The editor workspace files of a medium project whose frontend create-vite
/// made: .vscode/tasks.json and .vscode/launch.json. Each is the medium
/// project's text (editor_files.h) where the frontend's tools differ,
/// written as those changes (text_variant.h), and rendered with
/// WorkspacePorts like the other editor texts.
///
/// Each text is byte-exact JSON once rendered, indented with tabs.

#include <array>
#include <string_view>

#include "text_variant.h"
#include "vscode/editor_files.h"

namespace vscode {

// clang-format off
/// TasksJsonMedium with the development server's script and the lines that
/// tell when it is ready, in both frontend tasks ("Start Frontend" and "only
/// Frontend").
inline constexpr auto kTasksJsonMediumViteChanges = std::to_array<text_variant::LineChange>({
    text_variant::replace("\t\t\t\t" R"("command": "npm start",)",
                          "\t\t\t\t" R"("command": "npm run dev",)", 2),
    text_variant::replace("\t\t\t\t\t\t" R"("beginsPattern": "^Compiling\\.\\.\\.$",)",
                          "\t\t\t\t\t\t" R"("beginsPattern": "restarting server",)", 2),
    text_variant::replace("\t\t\t\t\t\t" R"("endsPattern": "^webpack compiled")",
                          "\t\t\t\t\t\t" R"("endsPattern": "ready in \\d+ ms|server restarted|server restart failed")", 2),
});
inline constexpr auto kTasksJsonMediumViteText =
    text_variant::variantOf<TasksJsonMedium, kTasksJsonMediumViteChanges>();
/// Tasks of a medium project with a Vite frontend; kill tasks for
/// {{.FrontendPort}} and {{.BackendPort}}. The frontend's tasks run the
/// development server (create-vite's "dev" script). Vite prints
/// "VITE v8.4.4  ready in 410 ms" once its server answers; after a change of
/// vite.config.ts or an .env file it prints "[vite] vite.config.ts changed,
/// restarting server..." and then "[vite] server restarted." once it answers
/// again, or "[vite] server restart failed" while the old one goes on. The
/// task is ready on those and busy from that announcement on; no other line
/// (a hot update, a reload of the page) makes it busy.
inline constexpr std::string_view TasksJsonMediumVite = kTasksJsonMediumViteText.view();

/// LaunchJsonMedium with the frontend folder as the browser's web root, in
/// both Chrome configurations.
inline constexpr auto kLaunchJsonMediumViteChanges = std::to_array<text_variant::LineChange>({
    text_variant::replace("\t\t\t\t" R"("webRoot": "${workspaceFolder}/frontend/src",)",
                          "\t\t\t\t" R"("webRoot": "${workspaceFolder}/frontend",)", 2),
});
inline constexpr auto kLaunchJsonMediumViteText =
    text_variant::variantOf<LaunchJsonMedium, kLaunchJsonMediumViteChanges>();
/// Debug configurations of a medium project with a Vite frontend; the Chrome
/// configurations open {{.FrontendPort}} of localhost. The development
/// server serves the sources below frontend as they lie there (/src/App.tsx
/// is frontend/src/App.tsx), so that folder is the web root.
inline constexpr std::string_view LaunchJsonMediumVite = kLaunchJsonMediumViteText.view();
// clang-format on

}  // namespace vscode
