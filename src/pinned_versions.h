#pragma once
/// The exact versions of everything a run with answer options installs or
/// runs through npx and npm create, as this release of the program was
/// proven with them: one table, so that two such runs of one release lay
/// down the same project with the same commands, word for word. Each
/// package keeps the major version the program names without the table
/// (typescript 5, jest 30, create-react-app's React 18); the table fixes
/// the release that npm installed for that name on the day it was made,
/// which is not always the newest: npm passes over a release marked
/// deprecated where an older one fits (the stub type packages
/// @types/dotenv 8.2.3 and @types/fastify-static 2.2.3; with the latter the
/// compiler looks for typings that are not there).
///
/// A run without answer options names its packages as it always did, and so
/// does one with --latest, which takes the newest release the registry has
/// of each within those names (for trying what comes next): the names
/// without their pins and npm's own way of saving them.
///
/// The table also names the Node.js line the projects are proven on, which
/// the images build on and --help names.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// The Node.js line the projects of this release are proven on.
inline constexpr std::string_view kNodeLine = "24";

/// One package and the version a pinned run names it with.
struct PinnedPackage {
  std::string_view Name;
  std::string_view Version;
};

/// Every package that a run with answer options names, sorted by name.
inline constexpr auto kPinnedPackages = std::to_array<PinnedPackage>({
    {"@fastify/static", "11.0.0"},
    {"@react-native-community/cli", "21.1.2"},
    {"@testing-library/jest-dom", "5.17.0"},
    {"@testing-library/react", "13.4.0"},
    {"@testing-library/user-event", "13.5.0"},
    {"@types/dotenv", "8.2.0"},
    {"@types/express", "5.0.6"},
    {"@types/fastify-static", "2.2.1"},
    // Two packages of the same name in different frontends: the table is by
    // name and major (see pinnedSpec), create-react-app's first.
    {"@types/jest", "27.5.2"},
    {"@types/jest", "30.0.0"},
    {"@types/node", "17.0.45"},
    {"@types/node", "26.6.12"},
    {"@types/react", "18.3.33"},
    {"@types/react", "19.3.4"},
    {"@types/react-dom", "18.3.7"},
    {"@types/react-dom", "19.3.0"},
    {"@vitejs/plugin-react", "6.4.0"},
    {"cra-template-pwa-typescript", "2.0.0"},
    {"create-react-app", "5.1.0"},
    {"create-vite", "9.4.1"},
    {"dotenv", "18.0.10"},
    {"express", "5.3.0"},
    {"fastify", "5.12.10"},
    {"jest", "30.5.2"},
    {"nodemon", "3.1.15"},
    {"oxlint", "1.100.0"},
    {"react", "18.3.1"},
    {"react", "19.3.1"},
    {"react-dom", "18.3.1"},
    {"react-dom", "19.3.1"},
    {"ts-jest", "29.4.16"},
    {"ts-node", "10.9.2"},
    {"typescript", "4.9.5"},
    {"typescript", "5.9.3"},
    {"typescript", "7.0.2"},
    {"vite", "8.4.6"},
    {"vite-plugin-pwa", "2.0.0"},
    {"web-vitals", "2.1.4"},
    {"workbox-background-sync", "6.6.1"},
    {"workbox-broadcast-update", "6.6.1"},
    {"workbox-cacheable-response", "6.6.1"},
    {"workbox-core", "6.6.1"},
    {"workbox-expiration", "6.6.1"},
    {"workbox-google-analytics", "6.6.1"},
    {"workbox-navigation-preload", "6.6.1"},
    {"workbox-precaching", "6.6.1"},
    {"workbox-range-requests", "6.6.1"},
    {"workbox-routing", "6.6.1"},
    {"workbox-strategies", "6.6.1"},
    {"workbox-streams", "6.6.1"},
});

/// `spec` as a pinned run names it: "name", "name@range" or "@scope/name"
/// with or without a range becomes "name@<exact>", the table's version of
/// that name whose major the range allows (the only one where the name has
/// no range and the table one version). A spec the table does not know
/// stays as it is; the table's test holds every spec the generators use to
/// one it knows.
std::string pinnedSpec(std::string_view spec);

/// True when the table has a version for `spec` (see pinnedSpec).
bool isPinned(std::string_view spec);

/// `spec` of a tool that "npm create" runs ("vite@9" for create-vite) as a
/// pinned run names it ("vite@9.4.1").
std::string pinnedCreateSpec(std::string_view spec);

/// The words of "npm install --prefix <folder> [--save-dev] <packages>";
/// `pinned` adds --save-exact and pins every package.
std::vector<std::string> npmInstallWords(std::string_view folder, std::span<const std::string_view> packages,
                                         bool asDevDependencies, bool pinned);

/// The packages of create-vite's React and TypeScript app, which its
/// manifest names with ranges; a pinned run installs them at their exact
/// versions beside the PWA plugin, the dependencies in one install, the
/// development tools in the next.
inline constexpr std::array<std::string_view, 2> kViteAppDependencies = {"react@19", "react-dom@19"};
inline constexpr std::array<std::string_view, 7> kViteAppDevTools = {
    "@types/node@26", "@types/react@19", "@types/react-dom@19", "@vitejs/plugin-react@6", "oxlint@1",
    "typescript@7",   "vite@8"};
