/*
 * Keeps in static storage what a signal handler needs to give the terminal back without asking the
 * terminal library. Arming fills it, the first rescue spends it, and disarming turns later rescues
 * into no-ops.
 */
#include "console/terminal_rescue.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace quimbrel {
namespace {

volatile sig_atomic_t gArmed = 0;
volatile sig_atomic_t gCaretShape = 0;
volatile sig_atomic_t gTitle = 0;
termios gUsersModes;
std::array<char, 255> gLeaveScreen;
std::size_t gLeaveScreenLength = 0;

void writeAll(std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

void armTerminalRescue(const termios& usersModes, std::string_view leaveScreen) {
  gArmed = 0;
  gUsersModes = usersModes;
  // The copy stops at 255 bytes and returns its count, so the length never passes the buffer.
  gLeaveScreenLength = leaveScreen.copy(gLeaveScreen.data(), gLeaveScreen.size());
  gCaretShape = 0;
  gTitle = 0;
  gArmed = 1;
}

void rescueCaretShape() {
  gCaretShape = 1;
}
void rescueTitle() {
  gTitle = 1;
}

void disarmTerminalRescue() {
  gArmed = 0;
}

void rescueTerminal() noexcept {
  if (gArmed == 0) return;
  // Cleared before the writes, so that a signal arriving during this rescue does not start a
  // second one.
  gArmed = 0;
  const int savedErrno = errno;
  writeAll(std::string_view(gLeaveScreen.data(), gLeaveScreenLength));
  if (gCaretShape != 0) writeAll("\x1b[0 q");
  if (gTitle != 0) writeAll("\x1b[23;0t");
  ::tcsetattr(STDIN_FILENO, TCSADRAIN, &gUsersModes);
  errno = savedErrno;
}

}  // namespace quimbrel
