#pragma once
/// How the program stops early, and how failures travel until it does.
///
/// Most operations hand a failure back as a value (failure.h); the caller
/// decides. Where it reports and goes on, reportIfFailed writes the line.
/// Four ways out end the process:
///  - fatalFailure: "panic: " and the failure's text on standard error, then
///    a short trace of where the program stopped; exit status 2.
///  - reportAndStop: a message on standard output; exit status 1.
///  - showOrStop: output that could not be shown; exit status 74.
///  - exitAtOnce: any status, for the callers that have said why already.
/// Each removes what the run leaves behind (its lock file) first.
/// The failure texts they show have their control characters escaped.

#include <string>
#include <string_view>

#include "failure.h"

/// Where a call was made from; a default argument of `current()` records the
/// caller's place. (std::source_location would do, but libc++ 14 lacks it.)
struct CallSite {
  const char* function;
  const char* file;
  int line;

  static constexpr CallSite current(const char* function = __builtin_FUNCTION(), const char* file = __builtin_FILE(),
                                    int line = __builtin_LINE()) {
    return {function, file, line};
  }
};

/// Writes "panic: <text>" and a trace naming `operation` and the call site
/// that led to it to standard error, then ends the process with status 2.
[[noreturn]] void fatalFailure(std::string_view text, std::string_view operation,
                               CallSite caller = CallSite::current());

/// The two halves of fatalFailure, for a failure that must be reported
/// without taking memory: the report is made beforehand, and writing it and
/// ending the process takes none.
std::string fatalReport(std::string_view text, std::string_view operation, CallSite caller);
[[noreturn]] void endWithFatalReport(std::string_view report);

/// Writes `message` to standard output and ends the process with status 1.
[[noreturn]] void reportAndStop(std::string_view message);

/// Ends the process with `status` at once, without unwinding, as every way
/// out here does: the folder lock's file goes first (signals.h), as it would
/// at a normal end.
[[noreturn]] void exitAtOnce(int status);

/// Writes `text`, which the user asked to see (the usage, the version, the
/// plan), to standard output. Unlike a prompt, it must arrive: when it
/// cannot be written, a German line on standard error says why and the
/// process ends with ExitOutputFailed.
void showOrStop(std::string_view text);

/// For a step whose failure is reported and the run goes on: writes
/// `message`, the failure's text and a line feed to standard output when
/// there is a failure, nothing otherwise.
void reportIfFailed(std::string_view message, const Failure& failure);
