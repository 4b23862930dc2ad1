#pragma once
/// The texts that a run with answer options writes where they differ from
/// the dialogue's, written as their changes (text_variant.h): backends that
/// stop gracefully, production images and Compose files that use them.
///
/// Each backend, on SIGTERM (the engine's stop) and SIGINT (Control-C),
/// takes no new connection, lets the requests under way finish and ends
/// with status 0. In an image it is the container's process 1 (or the
/// child of the engine's init, `init: true`, `docker run --init`), where
/// Node.js ignores a signal the program does not handle; so `docker stop`
/// ends the container at once and cleanly.
///
/// The images are built from the lockfiles the run made (`npm ci`), by the
/// project's own TypeScript, and carry only what runs: the compiled backend
/// and its runtime packages (`npm ci --omit=dev`), on base images named with
/// the Node.js line the projects are proven on and never `latest`. They run
/// as a user without root rights and say whether the backend answers
/// (HEALTHCHECK with Node.js' own fetch; the images have no curl).
/// - small: built on node:24-trixie-slim, run on Google's distroless
///   Node.js 24 image as its user nonroot: Node.js and the system libraries
///   it needs, no shell, no package manager.
/// - medium: nginx's image (1.29 on Debian trixie, as the Node.js image)
///   with the node of the backend's build stage copied in; nginx and the
///   backend run as the image's user nginx. nginx may open a port below
///   1024 through a file capability (cap_net_bind_service) alone, and keeps
///   its pid file and temporary files in /tmp. The shell starts nginx and
///   gives way to the backend (exec), so the container lives exactly as long
///   as the backend, which the restart policy then starts again; the stop
///   signal is SIGTERM, not the nginx image's SIGQUIT, since it goes to the
///   backend.

#include <array>
#include <string_view>

#include "text_variant.h"
#include "textbausteine/backend.h"
#include "textbausteine/container.h"
#include "textbausteine/vite_files.h"

namespace textbausteine {

// clang-format off
inline constexpr auto kSmallExpressIndexOptionRunChanges = std::to_array<text_variant::LineChange>({
    text_variant::replace("\t// Serve index.html for all other requests",
                          "\t// Answer the image's health check, whatever the static folder holds\n"
                          "\tapp.get('/healthz', (req, res) => {\n"
                          "\tres.send('ok');\n"
                          "\t});\n"
                          "\t\n"
                          "\t// Serve index.html for all other requests"),
    text_variant::replace("\tapp.listen(Port, (err) => {",
                          "\t// On SIGTERM (docker stop) and SIGINT (Control-C) take no new connection, let the\n"
                          "\t// requests under way finish and end with status 0; as process 1 of a container,\n"
                          "\t// Node.js would ignore the stop signal unless it is handled\n"
                          "\tconst stop = () => server.close(() => process.exit(0));\n"
                          "\tprocess.on('SIGTERM', stop);\n"
                          "\tprocess.on('SIGINT', stop);\n"
                          "\t\n"
                          "\tconst server = app.listen(Port, (err) => {"),
});
inline constexpr auto kSmallExpressIndexOptionRunText =
    text_variant::variantOf<SmallWebProjectExpressIndexTemplate, kSmallExpressIndexOptionRunChanges>();
/// backend/src/index.ts of a small project on Express, made with options.
inline constexpr std::string_view SmallWebProjectExpressIndexOptionRun = kSmallExpressIndexOptionRunText.view();

// The same stop in the German of the other backends; Fastify's close waits
// for the requests under way and closes the idle connections itself.
inline constexpr auto kSmallFastifyIndexOptionRunChanges = std::to_array<text_variant::LineChange>({
    text_variant::replace("\t// index.html für alle anderen Anfragen ausliefern",
                          "\t// Die Gesundheitsprüfung des Images beantworten, was auch immer im statischen Ordner liegt\n"
                          "\tapp.get('/healthz', async () => 'ok');\n"
                          "\t\n"
                          "\t// index.html für alle anderen Anfragen ausliefern"),
    text_variant::replace("\t// Auf dem angegebenen Port lauschen",
                          "\t// Bei SIGTERM (docker stop) und SIGINT (Strg+C) keine neue Verbindung annehmen, laufende\n"
                          "\t// Anfragen beenden und mit Status 0 enden; als Prozess 1 eines Containers ignoriert\n"
                          "\t// Node.js das Stoppsignal sonst\n"
                          "\tconst stop = () => app.close().then(() => process.exit(0));\n"
                          "\tprocess.on('SIGTERM', stop);\n"
                          "\tprocess.on('SIGINT', stop);\n"
                          "\t\n"
                          "\t// Auf dem angegebenen Port lauschen"),
});
inline constexpr auto kSmallFastifyIndexOptionRunText =
    text_variant::variantOf<SmallWebProjectFastifyIndexTemplate, kSmallFastifyIndexOptionRunChanges>();
/// backend/src/index.ts of a small project on Fastify, made with options.
inline constexpr std::string_view SmallWebProjectFastifyIndexOptionRun = kSmallFastifyIndexOptionRunText.view();

inline constexpr auto kMediumExpressIndexOptionRunChanges = std::to_array<text_variant::LineChange>({
    text_variant::replace("\tapp.listen(Port, (err) => {",
                          "\t// Bei SIGTERM (docker stop) und SIGINT (Strg+C) keine neue Verbindung annehmen, laufende\n"
                          "\t// Anfragen beenden und mit Status 0 enden; als Prozess 1 eines Containers ignoriert\n"
                          "\t// Node.js das Stoppsignal sonst\n"
                          "\tconst stop = () => server.close(() => process.exit(0));\n"
                          "\tprocess.on('SIGTERM', stop);\n"
                          "\tprocess.on('SIGINT', stop);\n"
                          "\t\n"
                          "\tconst server = app.listen(Port, (err) => {"),
});
inline constexpr auto kMediumExpressIndexOptionRunText =
    text_variant::variantOf<MediumProjectExpressIndexTemplate, kMediumExpressIndexOptionRunChanges>();
/// backend/src/index.ts of a medium project on Express, made with options.
inline constexpr std::string_view MediumProjectExpressIndexOptionRun = kMediumExpressIndexOptionRunText.view();

inline constexpr auto kMediumFastifyIndexOptionRunChanges = std::to_array<text_variant::LineChange>({
    text_variant::replace("\tapp.listen({",
                          "\t// Bei SIGTERM (docker stop) und SIGINT (Strg+C) keine neue Verbindung annehmen, laufende\n"
                          "\t// Anfragen beenden und mit Status 0 enden; als Prozess 1 eines Containers ignoriert\n"
                          "\t// Node.js das Stoppsignal sonst\n"
                          "\tconst stop = () => app.close().then(() => process.exit(0));\n"
                          "\tprocess.on('SIGTERM', stop);\n"
                          "\tprocess.on('SIGINT', stop);\n"
                          "\t\n"
                          "\tapp.listen({"),
});
inline constexpr auto kMediumFastifyIndexOptionRunText =
    text_variant::variantOf<MediumProjectFastifyIndexTemplate, kMediumFastifyIndexOptionRunChanges>();
/// backend/src/index.ts of a medium project on Fastify, made with options.
inline constexpr std::string_view MediumProjectFastifyIndexOptionRun = kMediumFastifyIndexOptionRunText.view();

// The small image: built on the Node.js line's slim image from the
// lockfile, run on the distroless one, which starts /nodejs/bin/node
// itself. A backend that answers at all, whatever the status below 500
// (a project without index.html yet answers 404), is healthy.
inline constexpr auto kSmallDockerfileOptionRunChanges = std::to_array<text_variant::LineChange>({
    text_variant::replace("\tFROM node:latest AS build", "\tFROM node:24-trixie-slim AS build"),
    text_variant::drop("\t# TypeScript global installieren"),
    text_variant::drop("\tRUN npm install -g typescript@5"),
    text_variant::replace("\t# npm-Abhängigkeiten installieren und die TypeScript-Quellen kompilieren",
                          "\t# Die Pakete genau nach package-lock.json installieren und mit dem TypeScript des Projekts kompilieren"),
    text_variant::replace("\tRUN npm install", "\tRUN npm ci"),
    text_variant::replace("\tRUN tsc",
                          "\tRUN npx tsc\n"
                          "\t# Für das Image nur die Laufzeitpakete behalten, wieder genau nach package-lock.json\n"
                          "\tRUN npm ci --omit=dev"),
    text_variant::replace("\t# Produktionsphase",
                          "\t# Produktionsphase: nur Node.js und seine Bibliotheken, ohne Shell und Paketverwaltung"),
    text_variant::replace("\tFROM node:latest",
                          "\tFROM gcr.io/distroless/nodejs24-debian13:nonroot\n"
                          "\tENV NODE_ENV=production"),
    text_variant::replace("\t# Backend-Quellen, kompilierte JavaScript-Dateien und statische Dateien kopieren",
                          "\t# Kompilierte JavaScript-Dateien, Laufzeitpakete und statische Dateien kopieren"),
    text_variant::replace("\tEXPOSE {{.BackendPort}}",
                          "\t# Ohne Root-Rechte\n"
                          "\tUSER nonroot\n"
                          "\tEXPOSE {{.BackendPort}}\n"
                          "\t# Gesund, solange das Backend antwortet; gefragt mit dem fetch von Node.js, das Image hat kein curl\n"
                          "\tHEALTHCHECK --interval=30s --timeout=5s --start-period=20s --retries=3 "
                          "CMD [\"/nodejs/bin/node\", \"-e\", \"fetch('http://127.0.0.1:{{.BackendPort}}/healthz').then((r) => process.exit(r.ok ? 0 : 1), () => process.exit(1))\"]"),
    text_variant::replace("\tCMD [\"node\", \"dist/index.js\"]",
                          "\tENTRYPOINT [\"/nodejs/bin/node\"]\n"
                          "\tCMD [\"dist/index.js\"]"),
});
inline constexpr auto kSmallDockerfileOptionRunText =
    text_variant::variantOf<SmallWebProjectDockerfileTemplate, kSmallDockerfileOptionRunChanges>();
/// Dockerfile of a small project, made with options.
inline constexpr std::string_view SmallWebProjectDockerfileOptionRun = kSmallDockerfileOptionRunText.view();

// The medium image, for either frontend tool (the lines both Dockerfiles
// share): the two build stages on the Node.js line's slim image from their
// lockfiles, nginx's image with that stage's node, nginx and the backend as
// the user nginx. The health check asks the backend through nginx, so it
// fails when either does not answer.
inline constexpr auto kMediumDockerfileOptionRunChanges = std::to_array<text_variant::LineChange>({
    text_variant::replace("\tFROM node:latest AS frontend-build", "\tFROM node:24-trixie-slim AS frontend-build"),
    text_variant::replace("\tRUN npm install", "\tRUN npm ci", 2),
    text_variant::replace("\tFROM node:latest AS backend-build", "\tFROM node:24-trixie-slim AS backend-build"),
    text_variant::drop("\t# TypeScript global installieren"),
    text_variant::drop("\tRUN npm install -g typescript@5"),
    text_variant::replace("\t# npm-Abhängigkeiten installieren und die TypeScript-Quellen kompilieren",
                          "\t# Die Pakete genau nach package-lock.json installieren und mit dem TypeScript des Projekts kompilieren"),
    text_variant::replace("\tRUN tsc",
                          "\tRUN npx tsc\n"
                          "\t# Für das Image nur die Laufzeitpakete behalten, wieder genau nach package-lock.json\n"
                          "\tRUN npm ci --omit=dev"),
    text_variant::replace("\tFROM nginx:latest", "\tFROM nginx:1.29-trixie"),
    text_variant::replace("\t# Node.js installieren, das nginx-Image bringt es nicht mit",
                          "\t# Das node der Build-Phase übernehmen, mit dem das Backend gebaut ist; das nginx-Image bringt keins mit"),
    text_variant::replace("\tRUN apt-get update && apt-get install -y --no-install-recommends nodejs && rm -rf /var/lib/apt/lists/*",
                          "\tCOPY --from=backend-build /usr/local/bin/node /usr/local/bin/node\n"
                          "\t# nginx ohne Root-Rechte: Ports unter 1024 nur über die Capability cap_net_bind_service, PID-Datei in /tmp\n"
                          "\tRUN apt-get update && apt-get install -y --no-install-recommends libcap2-bin \\\n"
                          "\t\t&& setcap cap_net_bind_service=+ep /usr/sbin/nginx \\\n"
                          "\t\t&& apt-get clean && rm -rf /var/lib/apt/lists/* \\\n"
                          "\t\t&& sed -i -e '/^user /d' -e 's|^pid .*|pid /tmp/nginx.pid;|' /etc/nginx/nginx.conf"),
    text_variant::replace("\tRUN echo \"server {\" > /etc/nginx/conf.d/default.conf \\",
                          "\tRUN echo \"client_body_temp_path /tmp/client_temp;\" > /etc/nginx/conf.d/default.conf \\\n"
                          "\t\t&& echo \"proxy_temp_path /tmp/proxy_temp;\" >> /etc/nginx/conf.d/default.conf \\\n"
                          "\t\t&& echo \"fastcgi_temp_path /tmp/fastcgi_temp;\" >> /etc/nginx/conf.d/default.conf \\\n"
                          "\t\t&& echo \"uwsgi_temp_path /tmp/uwsgi_temp;\" >> /etc/nginx/conf.d/default.conf \\\n"
                          "\t\t&& echo \"scgi_temp_path /tmp/scgi_temp;\" >> /etc/nginx/conf.d/default.conf \\\n"
                          "\t\t&& echo \"server {\" >> /etc/nginx/conf.d/default.conf \\"),
    text_variant::replace("\tEXPOSE {{.NginxPort}}",
                          "\t# nginx und das Backend ohne Root-Rechte\n"
                          "\tUSER nginx\n"
                          "\tEXPOSE {{.NginxPort}}\n"
                          "\t# Gesund, solange das Backend über nginx antwortet; gefragt mit dem fetch von Node.js, das Image hat kein curl\n"
                          "\tHEALTHCHECK --interval=30s --timeout=5s --start-period=20s --retries=3 "
                          "CMD [\"node\", \"-e\", \"fetch('http://127.0.0.1:{{.NginxPort}}/api/').then((r) => process.exit(r.status < 500 ? 0 : 1), () => process.exit(1))\"]\n"
                          "\t# Das Stoppsignal geht an das Backend, dessen Ende den Container beendet\n"
                          "\tSTOPSIGNAL SIGTERM"),
    // The exec form keeps a second shell from staying process 1: the shell
    // form's /bin/sh (dash in the nginx image) forks for its last command
    // instead of replacing itself, and as process 1 it would ignore the stop
    // signal.
    text_variant::replace("\tCMD sh -c \"nginx -g 'daemon off;' & node backend/dist/index.js\"",
                          "\tCMD [\"sh\", \"-c\", \"nginx -g 'daemon off;' & exec node backend/dist/index.js\"]"),
});
inline constexpr auto kMediumDockerfileOptionRunText =
    text_variant::variantOf<MediumProjectDockerfileTemplate, kMediumDockerfileOptionRunChanges>();
/// Dockerfile of a medium project with create-react-app's frontend, made
/// with options.
inline constexpr std::string_view MediumProjectDockerfileOptionRun = kMediumDockerfileOptionRunText.view();

inline constexpr auto kMediumViteDockerfileOptionRunText =
    text_variant::variantOf<MediumProjectViteDockerfileTemplate, kMediumDockerfileOptionRunChanges>();
/// Dockerfile of a medium project with a Vite frontend, made with options.
inline constexpr std::string_view MediumProjectViteDockerfileOptionRun = kMediumViteDockerfileOptionRunText.view();

// Compose runs the image under an init process and with its health check
// (podman builds the image in its own format by default, which keeps no
// HEALTHCHECK).
inline constexpr auto kSmallComposeOptionRunChanges = std::to_array<text_variant::LineChange>({
    text_variant::insertAfter("    restart: unless-stopped",
                              "    init: true\n"
                              "    healthcheck:\n"
                              "      test: [\"CMD\", \"/nodejs/bin/node\", \"-e\", \"fetch('http://127.0.0.1:{{.BackendPort}}/healthz').then((r) => process.exit(r.ok ? 0 : 1), () => process.exit(1))\"]\n"
                              "      interval: 30s\n"
                              "      timeout: 5s\n"
                              "      start_period: 20s\n"
                              "      retries: 3"),
});
inline constexpr auto kSmallComposeOptionRunText =
    text_variant::variantOf<DockerComposeTemplate, kSmallComposeOptionRunChanges>();
/// docker-compose.yml of a small project, made with options.
inline constexpr std::string_view DockerComposeOptionRun = kSmallComposeOptionRunText.view();

inline constexpr auto kMediumComposeOptionRunChanges = std::to_array<text_variant::LineChange>({
    text_variant::insertAfter("    restart: unless-stopped",
                              "    init: true\n"
                              "    healthcheck:\n"
                              "      test: [\"CMD\", \"node\", \"-e\", \"fetch('http://127.0.0.1:{{.NginxPort}}/api/').then((r) => process.exit(r.status < 500 ? 0 : 1), () => process.exit(1))\"]\n"
                              "      interval: 30s\n"
                              "      timeout: 5s\n"
                              "      start_period: 20s\n"
                              "      retries: 3"),
});
inline constexpr auto kMediumComposeOptionRunText =
    text_variant::variantOf<MediumProjectDockerComposeTemplate, kMediumComposeOptionRunChanges>();
/// docker-compose.yml of a medium project, made with options.
inline constexpr std::string_view MediumProjectDockerComposeOptionRun = kMediumComposeOptionRunText.view();
// clang-format on

}  // namespace textbausteine
