/*
 * Opens a master and slave pair with its size already set, then works on it through whichever side
 * fits. Resizing goes through the master, as a terminal emulator would do it; the input queue and
 * the modes are asked of the slave, the side the program has as its terminal. When one of these
 * system calls fails, fail() throws with the text for errno.
 */
#include "terminal_harness/pseudo_terminal.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "terminal_harness/child_process.h"

namespace terminal_harness::detail {
namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error("terminal_harness: " + what + ": " + std::strerror(errno));
}

winsize sizeOf(int rows, int columns) {
  winsize size = {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  return size;
}

}  // namespace

PseudoTerminal::PseudoTerminal(int rows, int columns) {
  winsize size = sizeOf(rows, columns);
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) fail("openpty");
  // Both bare numbers go into their owners at once, so that a throw further down the constructor
  // still closes them.
  master_ = OwnedDescriptor(master);
  slave_ = OwnedDescriptor(slave);
  ::fcntl(slave_.get(), F_SETFD, FD_CLOEXEC);
  makeNonBlocking(master_.get());
}

void PseudoTerminal::resize(int rows, int columns) {
  const winsize size = sizeOf(rows, columns);
  if (::ioctl(master_.get(), TIOCSWINSZ, &size) != 0) fail("TIOCSWINSZ");
}

int PseudoTerminal::queuedInput() const {
  int waiting = 0;
  if (::ioctl(slave_.get(), FIONREAD, &waiting) != 0) fail("FIONREAD");
  return waiting;
}

termios PseudoTerminal::modes() const {
  termios modes = {};
  if (::tcgetattr(slave_.get(), &modes) != 0) fail("tcgetattr");
  return modes;
}

void PseudoTerminal::setModes(const termios& modes) {
  if (::tcsetattr(slave_.get(), TCSANOW, &modes) != 0) fail("tcsetattr");
}

}  // namespace terminal_harness::detail
