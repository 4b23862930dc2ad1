#pragma once
/// The editor tasks of a project made with another package manager than
/// npm (package_manager.h), each written as its changes to npm's
/// (editor_files.h, vite_editor_files.h; text_variant.h): the backend's
/// install, its start through the manager's way to a program of the
/// folder's packages, and the Vite frontend's development server through
/// the manager's script runner. The launch configurations name no package
/// manager and stay as they are.

#include <array>
#include <string_view>

#include "text_variant.h"
#include "vscode/editor_files.h"
#include "vscode/vite_editor_files.h"

namespace vscode {

// clang-format off
inline constexpr auto kTasksJsonSmallPnpmChanges = std::to_array<text_variant::LineChange>({
    text_variant::replace("\t\t\t\t" R"("command": "npm install",)", "\t\t\t\t" R"("command": "pnpm install",)"),
    text_variant::replace("\t\t\t\t" R"("command": "npx ts-node src/index.ts",)",
                          "\t\t\t\t" R"("command": "pnpm exec ts-node src/index.ts",)"),
});
inline constexpr auto kTasksJsonSmallPnpmText = text_variant::variantOf<TasksJsonSmall, kTasksJsonSmallPnpmChanges>();
/// Tasks of a project without frontend, made with pnpm.
inline constexpr std::string_view TasksJsonSmallPnpm = kTasksJsonSmallPnpmText.view();

inline constexpr auto kTasksJsonMediumVitePnpmChanges = std::to_array<text_variant::LineChange>({
    text_variant::replace("\t\t\t\t" R"("command": "npm install",)", "\t\t\t\t" R"("command": "pnpm install",)"),
    text_variant::replace("\t\t\t\t" R"("command": "npx ts-node src/index.ts",)",
                          "\t\t\t\t" R"("command": "pnpm exec ts-node src/index.ts",)"),
    text_variant::replace("\t\t\t\t" R"("command": "npm run dev",)", "\t\t\t\t" R"("command": "pnpm run dev",)", 2),
});
inline constexpr auto kTasksJsonMediumVitePnpmText =
    text_variant::variantOf<TasksJsonMediumVite, kTasksJsonMediumVitePnpmChanges>();
/// Tasks of a medium project with a Vite frontend, made with pnpm.
inline constexpr std::string_view TasksJsonMediumVitePnpm = kTasksJsonMediumVitePnpmText.view();

inline constexpr auto kTasksJsonSmallYarnChanges = std::to_array<text_variant::LineChange>({
    text_variant::replace("\t\t\t\t" R"("command": "npm install",)", "\t\t\t\t" R"("command": "yarn install",)"),
    text_variant::replace("\t\t\t\t" R"("command": "npx ts-node src/index.ts",)",
                          "\t\t\t\t" R"("command": "yarn exec ts-node src/index.ts",)"),
});
inline constexpr auto kTasksJsonSmallYarnText = text_variant::variantOf<TasksJsonSmall, kTasksJsonSmallYarnChanges>();
/// Tasks of a project without frontend, made with yarn.
inline constexpr std::string_view TasksJsonSmallYarn = kTasksJsonSmallYarnText.view();

inline constexpr auto kTasksJsonMediumViteYarnChanges = std::to_array<text_variant::LineChange>({
    text_variant::replace("\t\t\t\t" R"("command": "npm install",)", "\t\t\t\t" R"("command": "yarn install",)"),
    text_variant::replace("\t\t\t\t" R"("command": "npx ts-node src/index.ts",)",
                          "\t\t\t\t" R"("command": "yarn exec ts-node src/index.ts",)"),
    text_variant::replace("\t\t\t\t" R"("command": "npm run dev",)", "\t\t\t\t" R"("command": "yarn run dev",)", 2),
});
inline constexpr auto kTasksJsonMediumViteYarnText =
    text_variant::variantOf<TasksJsonMediumVite, kTasksJsonMediumViteYarnChanges>();
/// Tasks of a medium project with a Vite frontend, made with yarn.
inline constexpr std::string_view TasksJsonMediumViteYarn = kTasksJsonMediumViteYarnText.view();

inline constexpr auto kTasksJsonSmallBunChanges = std::to_array<text_variant::LineChange>({
    text_variant::replace("\t\t\t\t" R"("command": "npm install",)", "\t\t\t\t" R"("command": "bun install",)"),
    text_variant::replace("\t\t\t\t" R"("command": "npx ts-node src/index.ts",)",
                          "\t\t\t\t" R"("command": "bunx ts-node src/index.ts",)"),
});
inline constexpr auto kTasksJsonSmallBunText = text_variant::variantOf<TasksJsonSmall, kTasksJsonSmallBunChanges>();
/// Tasks of a project without frontend, made with bun.
inline constexpr std::string_view TasksJsonSmallBun = kTasksJsonSmallBunText.view();

inline constexpr auto kTasksJsonMediumViteBunChanges = std::to_array<text_variant::LineChange>({
    text_variant::replace("\t\t\t\t" R"("command": "npm install",)", "\t\t\t\t" R"("command": "bun install",)"),
    text_variant::replace("\t\t\t\t" R"("command": "npx ts-node src/index.ts",)",
                          "\t\t\t\t" R"("command": "bunx ts-node src/index.ts",)"),
    text_variant::replace("\t\t\t\t" R"("command": "npm run dev",)", "\t\t\t\t" R"("command": "bun run dev",)", 2),
});
inline constexpr auto kTasksJsonMediumViteBunText =
    text_variant::variantOf<TasksJsonMediumVite, kTasksJsonMediumViteBunChanges>();
/// Tasks of a medium project with a Vite frontend, made with bun.
inline constexpr std::string_view TasksJsonMediumViteBun = kTasksJsonMediumViteBunText.view();

// clang-format on

}  // namespace vscode
