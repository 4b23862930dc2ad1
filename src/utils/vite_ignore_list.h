#pragma once
/// The .dockerignore of a medium project with a Vite frontend, written
/// unchanged like the other ignore lists. It leaves out what the other one
/// leaves out and the frontend's build folder, which the image builds anew.
/// Git leaves that folder out through the frontend's own .gitignore, which
/// create-vite writes.

#include <string_view>

namespace utils {

// clang-format off
/// .dockerignore
inline constexpr std::string_view DockerignoreVite = R"tmpl(
backend/node_modules
frontend/node_modules
frontend/dist
.vscode
.idea
.DS_Store
)tmpl";
// clang-format on

}  // namespace utils
