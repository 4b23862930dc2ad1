#pragma once
/// The .dockerignore of a medium project with a Vite frontend, written
/// unchanged like the other ignore lists: the other one (ignore_lists.h)
/// with the frontend's build folder, which the image builds anew, written
/// as that change (text_variant.h). Git leaves that folder out through the
/// frontend's own .gitignore, which create-vite writes.

#include <array>
#include <string_view>

#include "text_variant.h"
#include "utils/ignore_lists.h"

namespace utils {

// clang-format off
inline constexpr auto kDockerignoreViteChanges = std::to_array<text_variant::LineChange>({
    text_variant::insertAfter("frontend/node_modules", "frontend/dist"),
});
inline constexpr auto kDockerignoreViteText = text_variant::variantOf<Dockkerignore, kDockerignoreViteChanges>();
/// .dockerignore
inline constexpr std::string_view DockerignoreVite = kDockerignoreViteText.view();
// clang-format on

}  // namespace utils
