/*
 * Keeps what is needed to restore the terminal in static storage, guarded by gArmed. Arming stores
 * the user's modes and clears the extras; the setters then add what the console has changed since.
 * rescueTerminal() uses it all at most once per arming, so arming must come before the setters, as
 * it would erase what they recorded.
 */
#include "run_control/terminal_rescue.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "run_control/own_executable.h"
#include "run_control/write_all.h"

namespace quimbrel {
namespace {

volatile sig_atomic_t gArmed = 0;
volatile sig_atomic_t gCaretShape = 0;
volatile sig_atomic_t gTitle = 0;
termios gUsersModes;
std::array<char, 255> gLeaveScreen;
std::size_t gLeaveScreenLength = 0;

// The words the C library's strsignal gives, fixed here: a handler cannot
// ask for them.
std::string_view describe(int signal) noexcept {
  switch (signal) {
    case SIGSEGV:
      return "Segmentation fault";
    case SIGBUS:
      return "Bus error";
    case SIGABRT:
      return "Aborted";
    case SIGFPE:
      return "Floating point exception";
    case SIGILL:
      return "Illegal instruction";
    case SIGSYS:
      return "Bad system call";
    case SIGTRAP:
      return "Trace/breakpoint trap";
    default:
      return "Fatal signal";
  }
}

}  // namespace

void armTerminalRescue(const termios& usersModes) {
  gArmed = 0;
  gUsersModes = usersModes;
  gLeaveScreenLength = 0;
  gCaretShape = 0;
  gTitle = 0;
  // Set last, so that a signal arriving during the assignments above finds the rescue disarmed and
  // not half filled.
  gArmed = 1;
}

void setRescueScreenExit(std::string_view leaveScreen) {
  // Disarmed while the bytes and their length disagree, then put back as it was, so this call does
  // not arm a rescue that was off.
  const sig_atomic_t armed = gArmed;
  gArmed = 0;
  gLeaveScreenLength = leaveScreen.copy(gLeaveScreen.data(), gLeaveScreen.size());
  gArmed = armed;
}

void restoreCaretShapeAtRescue() {
  gCaretShape = 1;
}
void restoreTitleAtRescue() {
  gTitle = 1;
}

void disarmTerminalRescue() {
  gArmed = 0;
}

void rescueTerminal() noexcept {
  if (gArmed == 0) return;
  // Cleared before any work, so that a second fatal signal during the rescue does not start it
  // again.
  gArmed = 0;
  const int savedErrno = errno;  // tcsetattr may change it
  // The length is still 0 when the crash comes before setRescueScreenExit().
  writeAll(STDOUT_FILENO, std::string_view(gLeaveScreen.data(), gLeaveScreenLength));
  if (gCaretShape != 0) writeAll(STDOUT_FILENO, "\x1b[0 q");
  if (gTitle != 0) writeAll(STDOUT_FILENO, "\x1b[23;0t");
  ::tcsetattr(STDIN_FILENO, TCSADRAIN, &gUsersModes);
  errno = savedErrno;
}

void sayFatalSignal(int signal) noexcept {
  std::array<char, 64> line;
  std::size_t length = 0;
  for (std::string_view part :
       {kProgramName, std::string_view(": "), describe(signal), std::string_view("\n")}) {
    // copy() stops at the space left; the longest line, for SIGFPE, takes 14 + 2 + 24 + 1 = 41 of
    // the 64 bytes.
    length += part.copy(line.data() + length, line.size() - length);
  }
  writeAll(STDERR_FILENO, std::string_view(line.data(), length));
}

}  // namespace quimbrel
