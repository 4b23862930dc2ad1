#pragma once
/// The images of a project made with another package manager than npm
/// (package_manager.h), each written as its changes to npm's image of a run
/// with answer options (option_run_files.h, text_variant.h): the build
/// stages get the manager at its pinned version through npm, install from
/// its lockfile, frozen, and run the compiler and the frontend's build
/// through it; the runtime packages for the final stage are installed anew
/// into an empty node_modules (the managers keep development packages that
/// a production install after a full one would not drop). The manager stays
/// in the build stages: the final stage takes only node_modules and the
/// built files, as npm's does.

#include <array>
#include <string_view>

#include "text_variant.h"
#include "textbausteine/option_run_files.h"

namespace textbausteine {

// clang-format off
inline constexpr auto kSmallDockerfilePnpmChanges = std::to_array<text_variant::LineChange>({
    text_variant::insertAfter("\tFROM node:24-trixie-slim AS build",
                              "\t# pnpm in der erprobten Version, mit npm installiert (nicht über Corepack)\n\tRUN npm install -g pnpm@12.31.0"),
    text_variant::replace("\t# Die Pakete genau nach package-lock.json installieren und mit dem TypeScript des Projekts kompilieren",
                          "\t# Die Pakete genau nach pnpm-lock.yaml installieren und mit dem TypeScript des Projekts kompilieren"),
    text_variant::replace("\tRUN npm ci", "\tRUN pnpm install --frozen-lockfile"),
    text_variant::replace("\tRUN npx tsc", "\tRUN pnpm exec tsc"),
    text_variant::replace("\t# Für das Image nur die Laufzeitpakete behalten, wieder genau nach package-lock.json",
                          "\t# Für das Image nur die Laufzeitpakete behalten, neu installiert nach pnpm-lock.yaml"),
    text_variant::replace("\tRUN npm ci --omit=dev", "\tRUN rm -rf node_modules && pnpm install --frozen-lockfile --prod"),
});
inline constexpr auto kSmallDockerfilePnpmText =
    text_variant::variantOf<SmallWebProjectDockerfileOptionRun, kSmallDockerfilePnpmChanges>();
/// Dockerfile of a small project made with options and pnpm.
inline constexpr std::string_view SmallWebProjectDockerfilePnpm = kSmallDockerfilePnpmText.view();

inline constexpr auto kMediumViteDockerfilePnpmChanges = std::to_array<text_variant::LineChange>({
    text_variant::insertAfter("\tFROM node:24-trixie-slim AS frontend-build",
                              "\t# pnpm in der erprobten Version, mit npm installiert (nicht über Corepack)\n\tRUN npm install -g pnpm@12.31.0"),
    text_variant::replace("\t# npm-Abhängigkeiten installieren und mit dem Build-Skript des Frontends nach dist bauen",
                          "\t# Die Pakete genau nach pnpm-lock.yaml installieren und mit dem Build-Skript des Frontends nach dist bauen"),
    text_variant::replace("\tRUN npm ci", "\tRUN pnpm install --frozen-lockfile", 2),
    text_variant::replace("\tRUN npm run build", "\tRUN pnpm run build"),
    text_variant::insertAfter("\tFROM node:24-trixie-slim AS backend-build",
                              "\t# pnpm in der erprobten Version, mit npm installiert (nicht über Corepack)\n\tRUN npm install -g pnpm@12.31.0"),
    text_variant::replace("\t# Die Pakete genau nach package-lock.json installieren und mit dem TypeScript des Projekts kompilieren",
                          "\t# Die Pakete genau nach pnpm-lock.yaml installieren und mit dem TypeScript des Projekts kompilieren"),
    text_variant::replace("\tRUN npx tsc", "\tRUN pnpm exec tsc"),
    text_variant::replace("\t# Für das Image nur die Laufzeitpakete behalten, wieder genau nach package-lock.json",
                          "\t# Für das Image nur die Laufzeitpakete behalten, neu installiert nach pnpm-lock.yaml"),
    text_variant::replace("\tRUN npm ci --omit=dev", "\tRUN rm -rf node_modules && pnpm install --frozen-lockfile --prod"),
});
inline constexpr auto kMediumViteDockerfilePnpmText =
    text_variant::variantOf<MediumProjectViteDockerfileOptionRun, kMediumViteDockerfilePnpmChanges>();
/// Dockerfile of a medium project with a Vite frontend, made with options
/// and pnpm.
inline constexpr std::string_view MediumProjectViteDockerfilePnpm = kMediumViteDockerfilePnpmText.view();

inline constexpr auto kSmallDockerfileYarnChanges = std::to_array<text_variant::LineChange>({
    text_variant::insertAfter("\tFROM node:24-trixie-slim AS build",
                              "\t# yarn 4 in der erprobten Version, mit npm installiert (nicht über Corepack), statt der Links auf das yarn 1 des Images\n\tRUN rm -f /usr/local/bin/yarn /usr/local/bin/yarnpkg && npm install -g @yarnpkg/cli-dist@4.19.0"),
    text_variant::replace("\t# Die Pakete genau nach package-lock.json installieren und mit dem TypeScript des Projekts kompilieren",
                          "\t# Die Pakete genau nach yarn.lock installieren und mit dem TypeScript des Projekts kompilieren"),
    text_variant::replace("\tRUN npm ci", "\tRUN yarn install --immutable"),
    text_variant::replace("\tRUN npx tsc", "\tRUN yarn exec tsc"),
    text_variant::replace("\t# Für das Image nur die Laufzeitpakete behalten, wieder genau nach package-lock.json",
                          "\t# Für das Image nur die Laufzeitpakete behalten, neu installiert nach yarn.lock"),
    text_variant::replace("\tRUN npm ci --omit=dev", "\tRUN rm -rf node_modules && yarn workspaces focus --production"),
});
inline constexpr auto kSmallDockerfileYarnText =
    text_variant::variantOf<SmallWebProjectDockerfileOptionRun, kSmallDockerfileYarnChanges>();
/// Dockerfile of a small project made with options and yarn.
inline constexpr std::string_view SmallWebProjectDockerfileYarn = kSmallDockerfileYarnText.view();

inline constexpr auto kMediumViteDockerfileYarnChanges = std::to_array<text_variant::LineChange>({
    text_variant::insertAfter("\tFROM node:24-trixie-slim AS frontend-build",
                              "\t# yarn 4 in der erprobten Version, mit npm installiert (nicht über Corepack), statt der Links auf das yarn 1 des Images\n\tRUN rm -f /usr/local/bin/yarn /usr/local/bin/yarnpkg && npm install -g @yarnpkg/cli-dist@4.19.0"),
    text_variant::replace("\t# npm-Abhängigkeiten installieren und mit dem Build-Skript des Frontends nach dist bauen",
                          "\t# Die Pakete genau nach yarn.lock installieren und mit dem Build-Skript des Frontends nach dist bauen"),
    text_variant::replace("\tRUN npm ci", "\tRUN yarn install --immutable", 2),
    text_variant::replace("\tRUN npm run build", "\tRUN yarn run build"),
    text_variant::insertAfter("\tFROM node:24-trixie-slim AS backend-build",
                              "\t# yarn 4 in der erprobten Version, mit npm installiert (nicht über Corepack), statt der Links auf das yarn 1 des Images\n\tRUN rm -f /usr/local/bin/yarn /usr/local/bin/yarnpkg && npm install -g @yarnpkg/cli-dist@4.19.0"),
    text_variant::replace("\t# Die Pakete genau nach package-lock.json installieren und mit dem TypeScript des Projekts kompilieren",
                          "\t# Die Pakete genau nach yarn.lock installieren und mit dem TypeScript des Projekts kompilieren"),
    text_variant::replace("\tRUN npx tsc", "\tRUN yarn exec tsc"),
    text_variant::replace("\t# Für das Image nur die Laufzeitpakete behalten, wieder genau nach package-lock.json",
                          "\t# Für das Image nur die Laufzeitpakete behalten, neu installiert nach yarn.lock"),
    text_variant::replace("\tRUN npm ci --omit=dev", "\tRUN rm -rf node_modules && yarn workspaces focus --production"),
});
inline constexpr auto kMediumViteDockerfileYarnText =
    text_variant::variantOf<MediumProjectViteDockerfileOptionRun, kMediumViteDockerfileYarnChanges>();
/// Dockerfile of a medium project with a Vite frontend, made with options
/// and yarn.
inline constexpr std::string_view MediumProjectViteDockerfileYarn = kMediumViteDockerfileYarnText.view();

inline constexpr auto kSmallDockerfileBunChanges = std::to_array<text_variant::LineChange>({
    text_variant::insertAfter("\tFROM node:24-trixie-slim AS build",
                              "\t# bun in der erprobten Version, mit npm installiert\n\tRUN npm install -g bun@1.5.0"),
    text_variant::replace("\t# Die Pakete genau nach package-lock.json installieren und mit dem TypeScript des Projekts kompilieren",
                          "\t# Die Pakete genau nach bun.lock installieren und mit dem TypeScript des Projekts kompilieren"),
    text_variant::replace("\tRUN npm ci", "\tRUN bun install --frozen-lockfile"),
    text_variant::replace("\tRUN npx tsc", "\tRUN bunx tsc"),
    text_variant::replace("\t# Für das Image nur die Laufzeitpakete behalten, wieder genau nach package-lock.json",
                          "\t# Für das Image nur die Laufzeitpakete behalten, neu installiert nach bun.lock"),
    text_variant::replace("\tRUN npm ci --omit=dev", "\tRUN rm -rf node_modules && bun install --frozen-lockfile --production"),
});
inline constexpr auto kSmallDockerfileBunText =
    text_variant::variantOf<SmallWebProjectDockerfileOptionRun, kSmallDockerfileBunChanges>();
/// Dockerfile of a small project made with options and bun.
inline constexpr std::string_view SmallWebProjectDockerfileBun = kSmallDockerfileBunText.view();

inline constexpr auto kMediumViteDockerfileBunChanges = std::to_array<text_variant::LineChange>({
    text_variant::insertAfter("\tFROM node:24-trixie-slim AS frontend-build",
                              "\t# bun in der erprobten Version, mit npm installiert\n\tRUN npm install -g bun@1.5.0"),
    text_variant::replace("\t# npm-Abhängigkeiten installieren und mit dem Build-Skript des Frontends nach dist bauen",
                          "\t# Die Pakete genau nach bun.lock installieren und mit dem Build-Skript des Frontends nach dist bauen"),
    text_variant::replace("\tRUN npm ci", "\tRUN bun install --frozen-lockfile", 2),
    text_variant::replace("\tRUN npm run build", "\tRUN bun run build"),
    text_variant::insertAfter("\tFROM node:24-trixie-slim AS backend-build",
                              "\t# bun in der erprobten Version, mit npm installiert\n\tRUN npm install -g bun@1.5.0"),
    text_variant::replace("\t# Die Pakete genau nach package-lock.json installieren und mit dem TypeScript des Projekts kompilieren",
                          "\t# Die Pakete genau nach bun.lock installieren und mit dem TypeScript des Projekts kompilieren"),
    text_variant::replace("\tRUN npx tsc", "\tRUN bunx tsc"),
    text_variant::replace("\t# Für das Image nur die Laufzeitpakete behalten, wieder genau nach package-lock.json",
                          "\t# Für das Image nur die Laufzeitpakete behalten, neu installiert nach bun.lock"),
    text_variant::replace("\tRUN npm ci --omit=dev", "\tRUN rm -rf node_modules && bun install --frozen-lockfile --production"),
});
inline constexpr auto kMediumViteDockerfileBunText =
    text_variant::variantOf<MediumProjectViteDockerfileOptionRun, kMediumViteDockerfileBunChanges>();
/// Dockerfile of a medium project with a Vite frontend, made with options
/// and bun.
inline constexpr std::string_view MediumProjectViteDockerfileBun = kMediumViteDockerfileBunText.view();

// clang-format on

}  // namespace textbausteine
