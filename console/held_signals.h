// Signals that count as console input. They stay blocked, and so held by
// the system, except at the console's moments of taking in input; a signal
// that arrives during a save therefore acts only after the save.
//   SIGINT, SIGQUIT   the interrupt keys (Ctrl+C, Ctrl+\)
//   SIGHUP, SIGTERM   the user closing the console
//   SIGWINCH          the terminal changed size
#pragma once

#include <poll.h>
#include <signal.h>

namespace quimbrel {

struct HeldSignals {
  bool interrupt = false;
  bool closed = false;
  bool resized = false;
};

// Installs the handlers and blocks the signals. Call once, before the
// terminal library starts, so that it leaves these signals to the program.
void holdConsoleSignals();

// poll() during which the held signals may arrive; returns what arrived
// since the last call in `arrived` (the flags are cleared).
int pollTakingSignals(pollfd* fds, nfds_t count, int timeoutMs, HeldSignals& arrived);

}  // namespace quimbrel
