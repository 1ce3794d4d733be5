/*
 * Keeps the console's signals blocked except while ppoll() runs. holdConsoleSignals() installs
 * note() and leaves in gOpenMask the mask that lets them through. pollTakingSignals() lends that
 * mask to ppoll(), then moves the flags note() has set into `arrived`.
 */
#include "console/held_signals.h"

#include <cerrno>
#include <ctime>

namespace quimbrel {
namespace {

volatile sig_atomic_t gInterrupt = 0;
volatile sig_atomic_t gClosed = 0;
volatile sig_atomic_t gResized = 0;
sigset_t gOpenMask;  // the mask while input is taken in

void note(int signal) {
  switch (signal) {
    case SIGINT:
    case SIGQUIT:
      gInterrupt = 1;
      break;
    case SIGHUP:
    case SIGTERM:
      gClosed = 1;
      break;
    case SIGWINCH:
      gResized = 1;
      break;
  }
}

constexpr int kHeld[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGWINCH};

}  // namespace

void holdConsoleSignals() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal : kHeld) sigaddset(&held, signal);
  // Job control stops the program only at a safe moment as well.
  sigaddset(&held, SIGTSTP);

  struct sigaction action = {};
  action.sa_handler = note;
  action.sa_mask = held;
  for (int signal : kHeld) sigaction(signal, &action, nullptr);

  sigprocmask(SIG_BLOCK, &held, &gOpenMask);
  // Starts from the caller's earlier mask, so a held signal that was blocked even before still
  // gets through during the poll.
  for (int signal : kHeld) sigdelset(&gOpenMask, signal);
  sigdelset(&gOpenMask, SIGTSTP);
}

int pollTakingSignals(pollfd* fds, nfds_t count, int timeoutMs, HeldSignals& arrived) {
  // 1250 ms becomes 1 s and 250000000 ns; a negative timeout passes null instead, which waits
  // without end.
  timespec timeout = {timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
  const int result = ::ppoll(fds, count, timeoutMs < 0 ? nullptr : &timeout, &gOpenMask);
  const int error = errno;
  arrived.interrupt = gInterrupt != 0;
  arrived.closed = gClosed != 0;
  arrived.resized = gResized != 0;
  // No signal is lost between reading and clearing: they are blocked again once ppoll() returns.
  gInterrupt = 0;
  gClosed = 0;
  gResized = 0;
  errno = error;
  return result;
}

}  // namespace quimbrel
