#pragma once
/// The .gitignore and .dockerignore of a web project, written unchanged:
/// they are no templates, and nothing in them is filled.

#include <string_view>

namespace utils {

// clang-format off
/// .gitignore
inline constexpr std::string_view Git_ignore = R"tmpl(
**/.env
backend/node_modules
frontend/node_modules
.idea
.DS_Store
)tmpl";

/// .dockerignore
inline constexpr std::string_view Dockkerignore = R"tmpl(
backend/node_modules
frontend/node_modules
.vscode
.idea
.DS_Store
)tmpl";
// clang-format on

}  // namespace utils
