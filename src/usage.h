#pragma once
/// What --help and --version print on standard output: the German usage
/// text with every option, its values and default (the answers' lines from
/// their rows of the answers table, answers.h), and the exit statuses of
/// exit_status.h in their order; and the program's name with the version
/// the build gives it.

#include <string_view>

/// The usage text, ending with a line feed.
std::string_view helpText();

/// "projektstart <version>" and a line feed.
std::string_view versionText();

/// The version alone, as --version prints it.
std::string_view programVersion();
