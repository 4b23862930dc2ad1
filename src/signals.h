#pragma once
/// What the program does when it is told to stop while it holds something
/// that must not outlive it.
///
/// SIGINT, SIGTERM and SIGHUP end the program by that same signal, so whoever
/// started it sees the usual status (130, 143 and 129 in a shell). Before
/// that, a temporary file being written beside its final name is removed.
/// While a child runs, SIGTERM and SIGHUP are passed on to it and the program
/// ends by the signal once the child has ended; a second signal ends it at
/// once. SIGINT ends it at once as it always did: typed at the terminal, it
/// reaches the child through the process group anyway. A stop signal that was
/// ignored when the program started stays ignored.
///
/// The program ignores SIGPIPE and SIGXFSZ, so that a closed output or a
/// file-size limit shows as a write that fails; children get both back at
/// their defaults.
///
/// The handler can only look at what was noted before the signal came, so
/// the places that create or remove a temporary file or start or reap a child
/// hold the stop signals back meanwhile (StopSignalsHeld): a file or child is
/// noted exactly while it exists.

#include <sys/types.h>

#include <csignal>

/// Sets up the handling above; called once, first thing in main.
void installSignalHandling();

/// The stop signals are held back for the lifetime of this value and arrive
/// after it, in the state that it leaves.
struct StopSignalsHeld {
  StopSignalsHeld();
  ~StopSignalsHeld();
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;
  /// The signal mask from before, for a child to start with.
  sigset_t previous;
};

/// The temporary file that a stop signal removes; the program writes one at
/// a time. A path too long to note is no path a file could be made at.
void noteTemporaryFile(const char* path);
void forgetTemporaryFile();

/// The running child, to which SIGTERM and SIGHUP are passed on.
void noteChild(pid_t child);

/// Forgets the child, which has ended, and gives the signal passed on to it,
/// or 0.
int forgetChild();

/// Ends the program by `signal` at its default action.
[[noreturn]] void endBySignal(int signal);

/// The signals that the program handles or ignores itself and a child must
/// get at their defaults.
sigset_t signalsForChildDefaults();
