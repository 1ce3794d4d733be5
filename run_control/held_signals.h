// What each signal does to the run. In the menu, every signal whose
// default would end the process is handled here:
//   SIGINT, SIGQUIT        the interrupt (Ctrl+C, Ctrl+\ on a terminal that
//                          sends them as signals)
//   SIGHUP, SIGTERM, and the other signals that would end the process
//   without a core dump (SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
//   SIGXCPU, SIGIO, SIGPWR, SIGSTKFLT and the real-time signals)
//                          the hang-up: the user closed the terminal
//   SIGWINCH               the terminal changed size
//   SIGCONT                the run goes on after a stop; whoever stopped it
//                          may have changed the terminal's modes
//   SIGPIPE, SIGXFSZ       ignored: a write to a terminal or a pipe that is
//                          gone, or beyond the file-size limit, fails with
//                          its error instead
//   SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGSYS, SIGTRAP
//                          fatal: the terminal is given back, a line on
//                          standard error names the signal, then the
//                          signal ends the process as it would have
//                          (terminal_rescue.h)
// Until the console holds them, an interrupt or a hang-up ends the process
// at once with exit code 255: nothing has been written yet, and a load
// that blocks must not keep the user waiting. From holdConsoleSignals on
// they stay blocked, and so held by the system, except at the console's
// moments of taking in input; a signal that arrives during a save
// therefore acts only after the save.
//
// --show, --clean and --undo keep every default but SIGPIPE's and SIGXFSZ's,
// and hold the signals that would end the run only while they save
// (SignalsHeldWhileSaving), so that a signal never cuts a save short.
#pragma once

#include <poll.h>
#include <signal.h>

namespace quimbrel {

struct HeldSignals {
  bool interrupt = false;
  bool hangUp = false;
  bool resized = false;
  bool continued = false;
};

// Adds to `set` the interrupt, every hang-up signal above, and SIGTSTP:
// what must wait while a save runs.
void addRunEndingSignals(sigset_t& set);

// Installs every handler above. Call once, first thing in the run.
void installSignalHandlers();

// A command's standard output whose reader has gone (`| head -1`): the
// process ends at once, without a word, killed by SIGPIPE at its default,
// as coreutils' programs end, whatever is held. The shell sees 141.
[[noreturn]] void endByBrokenPipe() noexcept;

// Blocks the console's signals from now on. Call before the terminal
// library starts, so that it leaves these signals to the program.
void holdConsoleSignals();

// poll() during which the held signals may arrive; returns what arrived
// since the last call in `arrived` (the flags are cleared).
int pollTakingSignals(pollfd* fds, nfds_t count, int timeoutMs, HeldSignals& arrived);

// While one lives, the signals of addRunEndingSignals are held, so that
// saves begun from a command run to their end together; a signal that
// came meanwhile acts when it is gone or, while a SignalsHeldToTheEnd
// lives, when that is gone.
class SignalsHeldWhileSaving {
 public:
  SignalsHeldWhileSaving();
  ~SignalsHeldWhileSaving();
  SignalsHeldWhileSaving(const SignalsHeldWhileSaving&) = delete;
  SignalsHeldWhileSaving& operator=(const SignalsHeldWhileSaving&) = delete;

 private:
  sigset_t previous_;
};

// A command's run from its start until it has told how it ended: a signal
// held by a SignalsHeldWhileSaving within it stays held until then, so
// that the lines telling of a save are never lost to a signal that came
// during the save. On its end the signal mask is the one it found.
class SignalsHeldToTheEnd {
 public:
  SignalsHeldToTheEnd();
  ~SignalsHeldToTheEnd();
  SignalsHeldToTheEnd(const SignalsHeldToTheEnd&) = delete;
  SignalsHeldToTheEnd& operator=(const SignalsHeldToTheEnd&) = delete;

 private:
  sigset_t mask_;
};

}  // namespace quimbrel
