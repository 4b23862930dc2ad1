#include "stopping.h"

#include <cstdlib>
#include <string>

#include "console.h"
#include "exit_status.h"
#include "file_io.h"
#include "paths.h"
#include "signals.h"

std::string fatalReport(std::string_view text, std::string_view operation, CallSite caller) {
  std::string report = "panic: ";
  report += escapeControls(text);
  report += "\n\nstopped in ";
  report += operation;
  report += "\n\tcalled from ";
  report += caller.function;
  report += " (";
  report += lastElement(caller.file);
  report += ':';
  report += std::to_string(caller.line);
  report += ")\n";
  return report;
}

void exitAtOnce(int status) {
  stopNotedChildren();
  removeLockFile();
  removeMadeFolder();
  leaveTerminalClean();
  std::_Exit(status);
}

void endWithFatalReport(std::string_view report) {
  writeError(report);
  exitAtOnce(ExitFatal);
}

void fatalFailure(std::string_view text, std::string_view operation, CallSite caller) {
  endWithFatalReport(fatalReport(text, operation, caller));
}

void reportAndStop(std::string_view message) {
  const bool lineEnds = !message.empty() && message.back() == '\n';
  writeOut(escapeControls(message.substr(0, message.size() - (lineEnds ? 1 : 0))) + (lineEnds ? "\n" : ""));
  exitAtOnce(ExitStopped);
}

void showOrStop(std::string_view text) {
  if (auto failure = writeAllBytes(1, text, "standard output")) {
    writeError("projektstart: die Ausgabe ließ sich nicht schreiben: " + escapeControls(*failure) + "\n");
    exitAtOnce(ExitOutputFailed);
  }
}

void reportIfFailed(std::string_view message, const Failure& failure) {
  if (!failure) return;
  std::string line(message);
  line += escapeControls(*failure);
  line += '\n';
  writeOut(line);
}
