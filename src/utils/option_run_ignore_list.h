#pragma once
/// The .gitignore of a run with answer options, written unchanged like the
/// other ignore lists: the other one (ignore_lists.h) with the backend's
/// compiled output, written as that change (text_variant.h), so that a build
/// leaves `git status` clean. A frontend's build folder is left out by the
/// frontend's own .gitignore, which create-react-app and create-vite write.

#include <array>
#include <string_view>

#include "text_variant.h"
#include "utils/ignore_lists.h"

namespace utils {

// clang-format off
inline constexpr auto kGitignoreOptionRunChanges = std::to_array<text_variant::LineChange>({
    text_variant::insertAfter("backend/node_modules", "backend/dist"),
});
inline constexpr auto kGitignoreOptionRunText = text_variant::variantOf<Git_ignore, kGitignoreOptionRunChanges>();
/// .gitignore
inline constexpr std::string_view GitignoreOptionRun = kGitignoreOptionRunText.view();
// clang-format on

}  // namespace utils
