#pragma once
/// The texts that a run with answer options writes where they differ from
/// the dialogue's, written as their changes (text_variant.h): backends that
/// end on the stop signal, and medium images whose shell gives way to the
/// backend.
///
/// In an image the backend runs as the container's process 1 (the medium
/// one once its shell has started nginx and replaced itself with the
/// backend), where Node.js ignores a signal unless the program handles it.
/// So every backend ends on SIGTERM, and the medium ones on SIGQUIT too, the
/// stop signal of the nginx image theirs is built on: `docker stop` ends the
/// container at once, and Control-C ends the `docker run --init` that the
/// run's next steps print. The container still lives exactly as long as the
/// backend, which its restart policy then starts again.

#include <array>
#include <string_view>

#include "text_variant.h"
#include "textbausteine/backend.h"
#include "textbausteine/container.h"
#include "textbausteine/vite_files.h"

namespace textbausteine {

// clang-format off
inline constexpr auto kSmallExpressIndexOptionRunChanges = std::to_array<text_variant::LineChange>({
    text_variant::replace("\tapp.listen(Port, (err) => {",
                          "\t// As process 1 of a container, Node.js ignores the stop signal unless it is handled\n"
                          "\tprocess.on('SIGTERM', () => process.exit(0));\n"
                          "\t\n"
                          "\tapp.listen(Port, (err) => {"),
});
inline constexpr auto kSmallExpressIndexOptionRunText =
    text_variant::variantOf<SmallWebProjectExpressIndexTemplate, kSmallExpressIndexOptionRunChanges>();
/// backend/src/index.ts of a small project on Express, made with options.
inline constexpr std::string_view SmallWebProjectExpressIndexOptionRun = kSmallExpressIndexOptionRunText.view();

inline constexpr auto kSmallFastifyIndexOptionRunChanges = std::to_array<text_variant::LineChange>({
    text_variant::replace("\t// Auf dem angegebenen Port lauschen",
                          "\t// Beim Stoppsignal beenden: als Prozess 1 eines Containers ignoriert Node.js es sonst\n"
                          "\tprocess.on('SIGTERM', () => process.exit(0));\n"
                          "\t\n"
                          "\t// Auf dem angegebenen Port lauschen"),
});
inline constexpr auto kSmallFastifyIndexOptionRunText =
    text_variant::variantOf<SmallWebProjectFastifyIndexTemplate, kSmallFastifyIndexOptionRunChanges>();
/// backend/src/index.ts of a small project on Fastify, made with options.
inline constexpr std::string_view SmallWebProjectFastifyIndexOptionRun = kSmallFastifyIndexOptionRunText.view();

inline constexpr auto kMediumExpressIndexOptionRunChanges = std::to_array<text_variant::LineChange>({
    text_variant::replace("\tapp.listen(Port, (err) => {",
                          "\t// Beim Stoppsignal beenden: als Prozess 1 des Containers ignoriert Node.js es sonst\n"
                          "\tprocess.on('SIGTERM', () => process.exit(0));\n"
                          "\t// Das nginx-Image stoppt seine Container mit SIGQUIT\n"
                          "\tprocess.on('SIGQUIT', () => process.exit(0));\n"
                          "\t\n"
                          "\tapp.listen(Port, (err) => {"),
});
inline constexpr auto kMediumExpressIndexOptionRunText =
    text_variant::variantOf<MediumProjectExpressIndexTemplate, kMediumExpressIndexOptionRunChanges>();
/// backend/src/index.ts of a medium project on Express, made with options.
inline constexpr std::string_view MediumProjectExpressIndexOptionRun = kMediumExpressIndexOptionRunText.view();

inline constexpr auto kMediumFastifyIndexOptionRunChanges = std::to_array<text_variant::LineChange>({
    text_variant::replace("\tapp.listen({",
                          "\t// Beim Stoppsignal beenden: als Prozess 1 des Containers ignoriert Node.js es sonst\n"
                          "\tprocess.on('SIGTERM', () => process.exit(0));\n"
                          "\t// Das nginx-Image stoppt seine Container mit SIGQUIT\n"
                          "\tprocess.on('SIGQUIT', () => process.exit(0));\n"
                          "\t\n"
                          "\tapp.listen({"),
});
inline constexpr auto kMediumFastifyIndexOptionRunText =
    text_variant::variantOf<MediumProjectFastifyIndexTemplate, kMediumFastifyIndexOptionRunChanges>();
/// backend/src/index.ts of a medium project on Fastify, made with options.
inline constexpr std::string_view MediumProjectFastifyIndexOptionRun = kMediumFastifyIndexOptionRunText.view();

// The exec form keeps a second shell from staying process 1: the shell
// form's /bin/sh (dash in the nginx image) forks for its last command
// instead of replacing itself, and as process 1 it would ignore the stop
// signal.
inline constexpr auto kMediumDockerfileOptionRunChanges = std::to_array<text_variant::LineChange>({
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
// clang-format on

}  // namespace textbausteine
