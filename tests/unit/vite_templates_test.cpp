// The texts of a medium project whose frontend create-vite made: what they
// say, and that they are the create-react-app project's texts wherever the
// frontend's tools do not differ.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <regex>
#include <string>
#include <vector>

#include "config.h"
#include "sample.h"
#include "template_checks.h"
#include "textbausteine/container.h"
#include "textbausteine/vite_files.h"
#include "utils/ignore_lists.h"
#include "utils/vite_ignore_list.h"
#include "vscode/editor_files.h"
#include "vscode/vite_editor_files.h"

namespace {

using namespace template_checks;  // NOLINT(google-build-using-namespace): the checks read as the test's own words

// Ports and a name that occur nowhere else in the texts, so that each is
// found only where its placeholder stands.
Config distinctConfig() {
  Config config = support::sampleConfig();
  config.DirName = "mein-laden";
  config.BackendPort = 9123;
  config.NginxPort = 8181;
  config.FrontendPort = 5174;
  return config;
}

// ----------------------------------------------------------- vite.config.ts

TEST(TemplateViteConfig, NamesTheProjectAndPutsEachPortAtItsPlace) {
  EXPECT_EQ(placeholders(textbausteine::ViteConfigTemplate),
            (std::vector<std::string>{"DirName", "DirName", "FrontendPort", "BackendPort"}));
  const std::string rendered = render(textbausteine::ViteConfigTemplate, distinctConfig());
  const auto lines = linesOf(rendered);
  auto has = [&](std::string_view line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  EXPECT_TRUE(has("        name: 'mein-laden',"));
  EXPECT_TRUE(has("        short_name: 'mein-laden',"));
  EXPECT_TRUE(has("    port: 5174,"));
  EXPECT_TRUE(has("    strictPort: true,")) << "a busy port ends the server instead of moving it";
  EXPECT_TRUE(has("      '/api': 'http://127.0.0.1:9123',"));
  EXPECT_EQ(count(rendered, "5174"), 1u);
  EXPECT_EQ(count(rendered, "9123"), 1u);
  EXPECT_EQ(count(rendered, "8181"), 0u) << "nginx's port is the image's alone";
}

// The configuration's lines in the order they come, without comments: the
// React plugin, the PWA plugin with its manifest and service worker, and the
// development server, each where Vite reads it.
TEST(TemplateViteConfig, AddsAnOfflineAppBesideReactAndAStrictDevelopmentServer) {
  std::vector<std::string> code;
  for (const std::string& line : linesOf(render(textbausteine::ViteConfigTemplate, support::sampleConfig()))) {
    if (line.find_first_not_of(' ') != std::string::npos && !startsWith(line.substr(line.find_first_not_of(' ')), "//"))
      code.push_back(line);
  }
  const std::vector<std::string> expected = {
      "import react from '@vitejs/plugin-react'",
      "import { defineConfig } from 'vite'",
      "import { VitePWA } from 'vite-plugin-pwa'",
      "export default defineConfig({",
      "  plugins: [",
      "    react(),",
      "    VitePWA({",
      // A new build's service worker takes over by itself, and the plugin's
      // registerSW.js in index.html registers it.
      "      registerType: 'autoUpdate',",
      "      manifest: {",
      "        name: 'shop-app',",
      "        short_name: 'shop-app',",
      "        start_url: '/',",
      "        display: 'standalone',",
      "        background_color: '#ffffff',",
      "        theme_color: '#ffffff',",
      "        icons: [{ src: 'favicon.svg', sizes: 'any', type: 'image/svg+xml' }],",
      "      },",
      "      workbox: {",
      // Everything of the build is precached, the images too.
      "        globPatterns: ['**/*.{js,css,html,svg,png,ico,webmanifest}'],",
      "        navigateFallbackDenylist: [/^\\/api\\//],",
      "      },",
      "    }),",
      "  ],",
      "  server: {",
      "    port: 3000,",
      "    strictPort: true,",
      "    proxy: {",
      "      '/api': 'http://127.0.0.1:8800',",
      "    },",
      "  },",
      "})",
  };
  EXPECT_EQ(code, expected);
}

// create-vite's own style: two blanks per level, single quotes, no
// semicolons, a line end at the end; its comments are German like every
// comment the program writes.
TEST(TemplateViteConfig, IsWrittenInCreateVitesStyle) {
  const std::string text(textbausteine::ViteConfigTemplate);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find('\t'), std::string::npos);
  EXPECT_EQ(text.find('"'), std::string::npos);
  // A line is indented by two blanks more than the line that opened the
  // innermost bracket still open, and a closing line like its opening one.
  std::vector<std::size_t> openedAt;
  for (const std::string& line : linesOf(text)) {
    if (line.empty()) continue;
    const std::size_t blanks = line.find_first_not_of(' ');
    const bool closes = std::string_view("}])").find(line[blanks]) != std::string_view::npos;
    const std::size_t expected = openedAt.empty() ? 0 : openedAt.back() + (closes ? 0 : 2);
    EXPECT_EQ(blanks, expected) << line;
    EXPECT_NE(line.back(), ';') << line;
    if (startsWith(line.substr(blanks), "//")) continue;
    for (char c : line) {
      if (c == '{' || c == '[' || c == '(') openedAt.push_back(blanks);
      if ((c == '}' || c == ']' || c == ')') && !openedAt.empty()) openedAt.pop_back();
    }
  }
  EXPECT_TRUE(openedAt.empty());
}

// --------------------------------------------------------------- Dockerfile

const std::string kCraBuildCopy = "COPY --from=frontend-build /app/frontend/build /var/www/html";
const std::string kViteBuildCopy = "COPY --from=frontend-build /app/frontend/dist /var/www/html";

// The frontend's build writes dist/ instead of build/, and that is all that
// differs from the create-react-app project's image besides its comments and
// the nginx site: the backend, Node.js in the final stage, the port and the
// start command are the same.
TEST(TemplateViteDockerfile, IsTheMediumImageWhereTheFrontendsBuildDiffers) {
  std::vector<std::string> expected = dockerShape(textbausteine::MediumProjectDockerfileTemplate);
  const auto install = std::find(expected.begin(), expected.end(), "RUN npm install");
  ASSERT_NE(install, expected.end());
  expected.insert(install, "#");  // a comment that names the build script and its folder
  const auto copy = std::find(expected.begin(), expected.end(), kCraBuildCopy);
  ASSERT_NE(copy, expected.end());
  *copy = kViteBuildCopy;
  EXPECT_EQ(dockerShape(textbausteine::MediumProjectViteDockerfileTemplate), expected);
  EXPECT_EQ(linesOf(textbausteine::MediumProjectViteDockerfileTemplate).back(),
            linesOf(textbausteine::MediumProjectDockerfileTemplate).back())
      << "the same start command, without a line end";
  EXPECT_EQ(placeholders(textbausteine::MediumProjectViteDockerfileTemplate),
            (std::vector<std::string>{"NginxPort", "BackendPort", "NginxPort"}));
}

// The site as nginx gets it, for nginx's port 80, up to the backend's
// location, which is the create-react-app image's.
const std::vector<std::string> kViteNginxSiteFrontend = {
    "server {",
    "    listen 80;",
    "    root /var/www/html;",
    "    index index.html;",
    "    location / {",
    "        if ($uri = '/index.html') {",
    "            add_header Cache-Control no-store always;",
    "        }",
    "        try_files $uri $uri/ /index.html;",
    "    }",
    // The browser asks for the service worker script and the manifest anew
    // at each visit, so a new build reaches it; a missing one is a 404,
    // never the app.
    "    location = /sw.js {",
    "        add_header Cache-Control \"no-cache\";",
    "    }",
    "    location = /manifest.webmanifest {",
    // nginx's own list of types may not know the manifest's.
    "        types { application/manifest+json webmanifest; }",
    "        add_header Cache-Control \"no-cache\";",
    "    }",
};

TEST(TemplateViteDockerfile, WritesTheNginxSiteLineByLine) {
  const std::string rendered = render(textbausteine::MediumProjectViteDockerfileTemplate, support::sampleConfig());
  const auto other =
      nginxSiteWrittenBy(render(textbausteine::MediumProjectDockerfileTemplate, support::sampleConfig()));
  const auto api = std::find(other.begin(), other.end(), "    location /api {");
  ASSERT_NE(api, other.end());
  std::vector<std::string> expected = kViteNginxSiteFrontend;
  expected.insert(expected.end(), api, other.end());
  EXPECT_EQ(nginxSiteWrittenBy(rendered), expected);
  EXPECT_NE(std::find(expected.begin(), expected.end(), "        proxy_pass http://127.0.0.1:8800;"), expected.end());
  EXPECT_NE(rendered.find("\n\tEXPOSE 80\n"), std::string::npos);
}

// ------------------------------------------------------------- editor files

// Line by line the medium project's editor files, where the frontend's
// tools differ: Vite's development server is create-vite's "dev" script,
// with its own lines to tell when it is ready, and it serves the sources
// below frontend as they lie (so that folder is the browser's web root).
TEST(TemplateViteEditorFiles, AreTheMediumOnesWhereTheFrontendsToolsDiffer) {
  struct Case {
    const char* name;
    std::string_view vite, medium;
    std::vector<std::pair<std::string, std::string>> changes;  // medium line, Vite line; each as often as it differs
  };
  const std::string tabs6 = "\t\t\t\t\t\t";
  const std::vector<Case> cases = {
      {"tasks.json",
       vscode::TasksJsonMediumVite,
       vscode::TasksJsonMedium,
       {{"\t\t\t\t\"command\": \"npm start\",", "\t\t\t\t\"command\": \"npm run dev\","},
        {tabs6 + R"("beginsPattern": "^Compiling\\.\\.\\.$",)", tabs6 + R"("beginsPattern": "restarting server",)"},
        {tabs6 + R"("endsPattern": "^webpack compiled")",
         tabs6 + R"("endsPattern": "ready in \\d+ ms|server restarted|server restart failed")"}}},
      {"launch.json",
       vscode::LaunchJsonMediumVite,
       vscode::LaunchJsonMedium,
       {{"\t\t\t\t\"webRoot\": \"${workspaceFolder}/frontend/src\",",
         "\t\t\t\t\"webRoot\": \"${workspaceFolder}/frontend\","}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto vite = linesOf(c.vite), medium = linesOf(c.medium);
    ASSERT_EQ(vite.size(), medium.size());
    std::vector<std::pair<std::string, std::string>> differing;
    for (std::size_t i = 0; i < vite.size(); ++i) {
      if (vite[i] != medium[i]) differing.emplace_back(medium[i], vite[i]);
    }
    // Each change is made in both frontend tasks, or both Chrome configurations.
    std::vector<std::pair<std::string, std::string>> expected;
    for (const auto& change : c.changes) expected.insert(expected.end(), 2, change);
    std::sort(differing.begin(), differing.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(differing, expected);
    EXPECT_EQ(placeholders(c.vite), placeholders(c.medium));
    EXPECT_NO_THROW(parseStrictly(render(c.vite, support::samplePorts())));
  }
}

// Lines that Vite 8 and npm print for "npm run dev", recorded in a
// pseudo-terminal as the editor's terminal shows them (without colours),
// with the port probed meanwhile: the server answered right after "ready
// in", after "server restarted." again, and on a failed restart the old
// server went on. The editor evaluates the patterns with JavaScript's
// RegExp, which std::regex's ECMAScript grammar follows.
TEST(TemplateViteEditorFiles, FrontendTasksAreReadyWhenTheDevelopmentServerAnswersAndNotBefore) {
  const std::array<PrintedLine, 22> lines = {{
      {"> frontend@0.0.0 dev", false, false},
      {"> vite", false, false},
      {"", false, false},
      {"  VITE v8.4.4  ready in 410 ms", false, true},  // the server answers from here on
      {"  ➜  Local:   http://localhost:3000/", false, false},
      {"  ➜  Network: use --host to expose", false, false},
      {"  ➜  press h + enter to show help", false, false},
      {"11:39:13 AM [vite] (client) hmr update /src/App.tsx", false, false},
      {"11:43:26 AM [vite] (client) page reload src/main.tsx", false, false},
      {"11:39:14 AM [vite] vite.config.ts changed, restarting server...", true, false},  // no answer now
      {"11:39:15 AM [vite] Internal server error: The server is being restarted or closed. Request is outdated", false,
       false},
      {"      at throwClosedServerError (file:///p/frontend/node_modules/vite/dist/node/chunks/node.js:8355:30)", false,
       false},
      {"11:39:15 AM [vite] server restarted.", false, true},  // answers again
      {"11:43:34 AM [vite] .env changed, restarting server...", true, false},
      {"failed to load config from /p/frontend/vite.config.ts", false, false},
      {"11:43:28 AM [vite] Build failed with 1 error:", false, false},
      {"[PARSE_ERROR] Expected a semicolon or an implicit semicolon after a statement, but found none", false, false},
      {"11:43:28 AM [vite] server restart failed", false, true},  // the old server goes on
      // A busy port: the server ends, the task with it.
      {"error when starting dev server:", false, false},
      {"  Error: Port 3000 is already in use", false, false},
      {"      at httpServerStart (file:///p/frontend/node_modules/vite/dist/node/chunks/node.js:14726:10)", false,
       false},
      {"npm warn Unknown user config \"nodedir\".", false, false},
  }};
  EXPECT_EQ(
      checkFrontendTaskPatterns(render(vscode::TasksJsonMediumVite, support::samplePorts()), "npm run dev", lines), 2u)
      << "Start Frontend and only Frontend";
}

// ---------------------------------------------------------------- ignore list

// Docker's list leaves out the build folder too, which the image builds anew
// (Git's leaves it out through create-vite's frontend/.gitignore).
TEST(TemplateViteIgnoreList, IsTheDockerListWithTheBuildFolder) {
  auto lines = linesOf(utils::Dockkerignore);
  const auto modules = std::find(lines.begin(), lines.end(), "frontend/node_modules");
  ASSERT_NE(modules, lines.end());
  lines.insert(modules + 1, "frontend/dist");
  EXPECT_EQ(linesOf(utils::DockerignoreVite), lines);
}

}  // namespace
