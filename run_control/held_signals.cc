#include "run_control/held_signals.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "run_control/exit_codes.h"
#include "run_control/terminal_rescue.h"

namespace quimbrel {
namespace {

volatile sig_atomic_t gHolding = 0;
volatile sig_atomic_t gInterrupt = 0;
volatile sig_atomic_t gHangUp = 0;
volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gContinued = 0;
sigset_t gHeld;
sigset_t gOpenMask;  // the mask while input is taken in
// Within a SignalsHeldToTheEnd, a SignalsHeldWhileSaving's end leaves the
// signals held.
bool gHeldToTheEnd = false;

constexpr int kInterruptSignals[] = {SIGINT, SIGQUIT};
constexpr int kHangUpSignals[] = {SIGHUP,  SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,  SIGVTALRM,
                                  SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGSYS, SIGTRAP};
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};

void noteSignal(int signal) {
  if (signal == SIGWINCH) {
    gResized = 1;
  } else if (signal == SIGCONT) {
    gContinued = 1;
  } else if (gHolding == 0) {
    _exit(kExitInterrupt);  // before the console: nothing to give back
  } else if (signal == SIGINT || signal == SIGQUIT) {
    gInterrupt = 1;
  } else {
    gHangUp = 1;
  }
}

void onFatalSignal(int signal) {
  rescueTerminal();
  sayFatalSignal(signal);
  // The handler was reset on entry (SA_RESETHAND) and the signal is not
  // blocked in it (SA_NODEFER): raising it again ends the process as the
  // signal's default does, core dump included.
  ::raise(signal);
}

template <typename Each>
void forEachRunEndingSignal(Each each) {
  for (int signal : kInterruptSignals) each(signal);
  for (int signal : kHangUpSignals) each(signal);
  // SIGRTMIN and SIGRTMAX are not compile-time constants in glibc, so these cannot join the arrays
  // above.
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) each(signal);
}

template <typename Each>
void forEachConsoleSignal(Each each) {
  forEachRunEndingSignal(each);
  each(SIGWINCH);
  each(SIGCONT);
}

}  // namespace

void addRunEndingSignals(sigset_t& set) {
  forEachRunEndingSignal([&set](int signal) { sigaddset(&set, signal); });
  sigaddset(&set, SIGTSTP);
}

void installSignalHandlers() {
  sigemptyset(&gHeld);
  forEachConsoleSignal([](int signal) { sigaddset(&gHeld, signal); });
  // Job control stops the program only at a safe moment as well; the
  // terminal library's own handler does the stop.
  sigaddset(&gHeld, SIGTSTP);

  struct sigaction action = {};
  action.sa_handler = noteSignal;
  // Keeps the handler from being interrupted by another of the held signals.
  action.sa_mask = gHeld;
  forEachConsoleSignal([&](int signal) { sigaction(signal, &action, nullptr); });

  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  for (int signal : kIgnoredSignals) sigaction(signal, &ignore, nullptr);

  struct sigaction rescue = {};
  rescue.sa_handler = onFatalSignal;
  rescue.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigfillset(&rescue.sa_mask);
  // Fatal signals stay deliverable during the rescue, while all others that can be blocked wait
  // until it is over.
  for (int signal : kFatalSignals) sigdelset(&rescue.sa_mask, signal);
  for (int signal : kFatalSignals) sigaction(signal, &rescue, nullptr);
}

void endByBrokenPipe() noexcept {
  ::signal(SIGPIPE, SIG_DFL);
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  sigprocmask(SIG_UNBLOCK, &pipe, nullptr);
  ::raise(SIGPIPE);
  _exit(128 + SIGPIPE);  // not reached: SIGPIPE's default ends the process
}

void holdConsoleSignals() {
  if (gHolding != 0) return;
  sigprocmask(SIG_BLOCK, &gHeld, &gOpenMask);
  for (int signal = 1; signal < NSIG; ++signal) {
    // Taken out even if the process inherited them blocked; otherwise ppoll could never let them
    // in.
    if (sigismember(&gHeld, signal) == 1) sigdelset(&gOpenMask, signal);
  }
  // Set only after the block: a signal handled before it still ends the process, and a later one
  // is just noted.
  gHolding = 1;
}

int pollTakingSignals(pollfd* fds, nfds_t count, int timeoutMs, HeldSignals& arrived) {
  // 1500 ms becomes 1 s and 500000000 ns. A negative timeout waits without limit and leaves this
  // value unused.
  timespec timeout = {timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
  const int result = ::ppoll(fds, count, timeoutMs < 0 ? nullptr : &timeout, &gOpenMask);
  const int error = errno;
  // ppoll has put the blocking mask back by now, so no held signal can slip in between reading a
  // flag and clearing it.
  arrived.interrupt = gInterrupt != 0;
  arrived.hangUp = gHangUp != 0;
  arrived.resized = gResized != 0;
  arrived.continued = gContinued != 0;
  gInterrupt = 0;
  gHangUp = 0;
  gResized = 0;
  gContinued = 0;
  errno = error;
  return result;
}

SignalsHeldWhileSaving::SignalsHeldWhileSaving() {
  sigset_t held;
  sigemptyset(&held);
  addRunEndingSignals(held);
  sigprocmask(SIG_BLOCK, &held, &previous_);
}

SignalsHeldWhileSaving::~SignalsHeldWhileSaving() {
  // Restoring the saved mask lets guards nest: an inner one leaves the signals blocked for the
  // outer.
  if (!gHeldToTheEnd) sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

SignalsHeldToTheEnd::SignalsHeldToTheEnd() {
  // With a null set, sigprocmask changes nothing and only reads the current mask.
  sigprocmask(SIG_SETMASK, nullptr, &mask_);
  gHeldToTheEnd = true;
}

SignalsHeldToTheEnd::~SignalsHeldToTheEnd() {
  gHeldToTheEnd = false;
  // A signal left pending by a save is delivered here, once the mask no longer blocks it.
  sigprocmask(SIG_SETMASK, &mask_, nullptr);
}

}  // namespace quimbrel
