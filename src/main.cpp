// projektstart: asks what kind of Node.js/TypeScript project to lay down in
// the current directory, then runs the generator of that kind.

#include "console.h"
#include "dialogue.h"
#include "fail.h"
#include "generators.h"
#include "signals.h"

int main() {
  // A closed standard output or a file-size limit must not end the program
  // mid-way, and a stop signal must not leave a temporary file behind.
  installSignalHandling();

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
