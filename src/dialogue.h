#pragma once
/// The questions of the dialogue, the project-name rules, and the dialogue
/// as a whole.
///
/// Each question repeats until its answer is accepted. When an answer is
/// rejected and standard input has ended, no later answer can come: the
/// question's rejected message is written once and the question gives up,
/// handing back no answer. The caller then stops the program (see
/// kNoMoreInput) before it has run a command or written a file.

#include <optional>
#include <string>
#include <string_view>

#include "config.h"
#include "console.h"

/// The line written when the dialogue gives up because the input ended.
inline constexpr std::string_view kNoMoreInput = "Keine weitere Eingabe. Abbruch.\n";

/// Accepts one or more characters, each "a" to "z", "0" to "9" or "-".
bool isValidProjectName(std::string_view projectName);

/// Lower-cases, turns each run of other characters than "a" to "z", "0" to
/// "9" and "-" into one "-", shortens runs of "-" to one and strips "-" at
/// both ends.
std::string sanitizeDirName(std::string_view dirName);

/// The three kinds of project the main menu offers, in its order.
enum class ProjectKind {
  SmallWeb,     // a) backend with a static web server
  Medium,       // b) React PWA, nginx and backend
  ReactNative,  // c) a React Native app
};

/// The main menu: the kind whose letter ("a", "b" or "c") was chosen;
/// nothing when the input ended first.
std::optional<ProjectKind> askMenuOption(LineReader& reader);

/// The project name, exactly as typed; a name that sanitises to nothing
/// (hyphens only) is rejected too. Nothing when the input ended first.
std::optional<std::string> askProjectName(LineReader& reader);

/// The server framework: "express" or "fastify"; nothing when the input
/// ended first.
std::optional<std::string> askServerChoice(LineReader& reader);

/// What the user chose: the menu option and the settings for its generator.
struct Choice {
  ProjectKind Kind = ProjectKind::SmallWeb;
  Config Settings;
};

/// The whole dialogue in its order: menu, project name, server (not for
/// option c), then the ports that the option needs (Backend for a and b,
/// then nginx and Frontend for b). Nothing when the input ended before
/// every question had its answer.
std::optional<Choice> runDialogue(LineReader& reader);
