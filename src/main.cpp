// projektstart: asks what kind of Node.js/TypeScript project to lay down in
// the current directory, then runs the generator of that kind.

#include <csignal>

#include "console.h"
#include "dialogue.h"
#include "fail.h"
#include "generators.h"

int main() {
  // A closed standard output must not end the program mid-way: failures to
  // write are ignored. Children get the default back (see execCommand).
  (void)std::signal(SIGPIPE, SIG_IGN);

  LineReader reader;
  auto choice = runDialogue(reader);
  if (!choice) reportAndStop(kNoMoreInput);

  switch (choice->Kind) {
    case ProjectKind::SmallWeb:
      initializeSmallWebProject(choice->Settings);
      break;
    case ProjectKind::Medium:
      initializeMediumProject(choice->Settings);
      break;
    case ProjectKind::ReactNative:
      initializeReactNativeProject();
      break;
  }
  return 0;
}
