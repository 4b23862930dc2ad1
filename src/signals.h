#pragma once
/// What the program does when it is told to stop while it holds something
/// that must not outlive it.
///
/// SIGINT, SIGTERM, SIGHUP and SIGQUIT end the program by that same signal,
/// at its default action, so whoever started it sees the usual status (130,
/// 143, 129 and 131 in a shell). Before that, a temporary file being written
/// beside its final name is removed, and so is the folder lock's file.
///
/// While children run (one, or several side by side), the first stop signal
/// is passed on to each of them and the program ends by that signal once
/// the last has ended. A stop signal that
/// the terminal sent (SIGINT, SIGQUIT or SIGHUP from the system itself, not
/// from a process) is not passed on: it went to the whole process group,
/// the children included. Whatever comes next ends the program at once, with
/// one exception: after a signal from the terminal, the same signal from a
/// process is taken for a copy of it that a wrapper passed on (the npm
/// launcher, or npm's own `npx`, forward what the terminal gave them) and
/// changes nothing. A second keystroke comes from the terminal again and so
/// ends the program at once; so does another signal, or any repeat after a
/// signal that a process sent.
///
/// A stop signal that was ignored when the program started stays ignored.
/// An ignored SIGCHLD is not kept: with it the system would reap every child
/// itself, and waiting for one would fail.
///
/// The program ignores SIGPIPE and SIGXFSZ, so that a closed output or a
/// file-size limit shows as a write that fails; children get both back at
/// their defaults.
///
/// Started by the npm launcher, which names itself in the environment
/// variable PROJEKTSTART_LAUNCHER_PID, the program goes when the launcher
/// goes, however it ended, as if it had been sent SIGTERM. A value that does
/// not name the program's parent at its start (a stale or inherited one) is
/// ignored. The variable is not passed on to children.
///
/// The handler can only look at what was noted before the signal came, so
/// the places that create or remove a temporary file or start or reap a child
/// hold the stop signals back meanwhile (StopSignalsHeld): a file or child is
/// noted exactly while it exists.

#include <sys/types.h>

#include <csignal>
#include <cstddef>
#include <string_view>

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

/// The lock's file (folder_lock.h), which no way out may leave behind: a
/// stop signal that ends the program removes it as it removes a temporary
/// file, and so does every way out at once (exitAtOnce, stopping.h). The path is
/// relative to the working directory, which the program never changes.
void noteLockFile(const char* path);
void forgetLockFile();

/// Removes the noted lock file, if any; safe in a signal handler.
void removeLockFile();

/// A folder the program made for a project (`projektstart NAME`, or a
/// plan's stand-in for it) and that a way out before the project's steps
/// must not leave behind: a stop signal that ends the program and every way
/// out at once remove it after the lock's file, as long as it is empty. The
/// path is absolute.
void noteMadeFolder(const char* path);
void forgetMadeFolder();

/// Removes the noted folder where it is empty, if one is noted; safe in a
/// signal handler.
void removeMadeFolder();

/// How many children may run at once.
inline constexpr std::size_t kMaxRunningChildren = 8;

/// A running child, to which a stop signal is passed on; false (and not
/// noted) when kMaxRunningChildren run already. The first child noted while
/// none runs starts afresh: no stop signal has been passed on yet.
bool noteChild(pid_t child);

/// Forgets `child`, which has ended (and has been reaped, with the stop
/// signals held back), and gives the stop signal that came while children
/// ran, or 0. The program is to end by it once no child runs any more; with
/// the last child forgotten, the signal is forgotten too.
int forgetChild(pid_t child);

/// Sends SIGTERM to every noted child and waits for its end, so that a way
/// out at once (exitAtOnce, stopping.h) leaves no child behind.
void stopNotedChildren();

/// The stop signal passed on to the running children, or 0: once there is
/// one, no further child is to be started.
int stopSignalPassedOn();

/// What leaves the terminal clean (a live display's lines cleared, the
/// cursor shown), written to `fd` once, when the program ends by a stop
/// signal or at once (exitAtOnce): at most kMaxTerminalCleanup bytes. To be
/// changed with the stop signals held back; forgotten when the display has
/// cleaned up itself.
inline constexpr std::size_t kMaxTerminalCleanup = 256;
void noteTerminalCleanup(int fd, std::string_view bytes);
void forgetTerminalCleanup();

/// Writes the noted cleanup, if any, and forgets it; safe in a signal
/// handler.
void leaveTerminalClean();

/// Ends the program by `signal` at its default action.
[[noreturn]] void endBySignal(int signal);

/// The signals that the program handles or ignores itself and a child must
/// get at their defaults.
sigset_t signalsForChildDefaults();

/// From now on the program goes, as on SIGTERM, when its parent `launcher`
/// goes, and at once if it has gone already. Where the system has a signal
/// for a parent's death, it is asked for as SIGALRM, on which the program
/// looks whether the launcher is gone indeed; elsewhere
/// goWithLauncherByChecking. Either way the program uses SIGALRM for
/// nothing else.
void goWithLauncher(pid_t launcher);

/// The portable way: the parent is looked at once a second, on SIGALRM.
void goWithLauncherByChecking(pid_t launcher);
