#pragma once
/// Bytes to an open file descriptor, and the text that a failed system call
/// leaves: "<operation> <path>: <reason>", the form every file failure of
/// the program has.

#include <string>
#include <string_view>

#include "failure.h"

/// "<operation> <path>: " and the system's text for `errnum`.
std::string systemFailure(std::string_view operation, std::string_view path, int errnum);

/// Writes all of `content` to the open file `fd`, going on after
/// interruptions and partial writes; `path` names the file in the failure.
Failure writeAllBytes(int fd, std::string_view content, const std::string& path);
