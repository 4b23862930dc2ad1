#pragma once
/// The .gitignore of a run with answer options, written unchanged like the
/// other ignore lists: the other one (ignore_lists.h) with the backend's
/// compiled output, written as that change (text_variant.h), so that a build
/// leaves `git status` clean. A frontend's build folder is left out by the
/// frontend's own .gitignore, which create-react-app and create-vite write.
/// A project made with yarn leaves out what yarn writes beside each package
/// at every install (its .yarn folder: the install state, and the cache
/// where the project keeps one of its own), but not what a project keeps
/// there (patches, plugins, the pinned releases, the editor SDKs, the
/// version records), as yarn's own advice for a project without zero-installs
/// reads; written as changes to the first.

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

inline constexpr auto kGitignoreYarnChanges = std::to_array<text_variant::LineChange>({
    text_variant::insertAfter("frontend/node_modules",
                              "**/.yarn/*\n!**/.yarn/patches\n!**/.yarn/plugins\n!**/.yarn/releases\n!**/.yarn/sdks\n!**/.yarn/versions"),
});
inline constexpr auto kGitignoreYarnText = text_variant::variantOf<GitignoreOptionRun, kGitignoreYarnChanges>();
/// .gitignore of a run with answer options and yarn
inline constexpr std::string_view GitignoreOptionRunYarn = kGitignoreYarnText.view();
// clang-format on

}  // namespace utils
