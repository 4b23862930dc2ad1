#pragma once
/// frontend/index.html of a medium project whose frontend create-vite made:
/// the page as create-vite (the version that pinned_versions.h names)
/// writes it, with the project's name as its title, where create-vite
/// names the page after its folder ("frontend"). The web manifest of the
/// PWA plugin names the project alike (vite_files.h).
///
/// The title is the tidied project name, which holds nothing but "a" to
/// "z", "0" to "9" and "-" (sanitizeDirName, answers.h): no character that
/// HTML would have escaped, so the name stands as it is.
///
/// Byte-exact, like the other templates.

#include <string_view>

namespace textbausteine {

// clang-format off
/// The page of the Vite frontend, named after the project; rendered with
/// the settings.
inline constexpr std::string_view ViteIndexHtmlTemplate = R"tmpl(<!doctype html>
<html lang="en">
  <head>
    <meta charset="UTF-8" />
    <link rel="icon" type="image/svg+xml" href="/favicon.svg" />
    <meta name="viewport" content="width=device-width, initial-scale=1.0" />
    <title>{{.DirName}}</title>
  </head>
  <body>
    <div id="root"></div>
    <script type="module" src="/src/main.tsx"></script>
  </body>
</html>
)tmpl";
// clang-format on

}  // namespace textbausteine
