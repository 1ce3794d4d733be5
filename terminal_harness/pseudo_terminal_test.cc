/*
 * Checks the pair against the kernel itself: sizes are read back from the slave, bytes are written
 * to the master, and descriptor flags are queried with fcntl. Each test opens pairs of its own, so
 * modes and queued bytes do not carry over from one to the next.
 */
#include "terminal_harness/pseudo_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string_view>

namespace terminal_harness::detail {
namespace {

winsize sizeSeenByTheProgram(const PseudoTerminal& pty) {
  winsize size = {};
  EXPECT_EQ(::ioctl(pty.slave(), TIOCGWINSZ, &size), 0);
  return size;
}

void typeInto(const PseudoTerminal& pty, std::string_view bytes) {
  ASSERT_EQ(::write(pty.master(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Typed bytes reach the input queue a moment after the write.
int queuedOnceSettled(const PseudoTerminal& pty, int atLeast) {
  // Gives up after 100000 naps of 10 microseconds, at least a second in all. The count is returned
  // either way, so a shortfall shows in the caller's comparison.
  for (int i = 0; i < 100000 && pty.queuedInput() < atLeast; ++i) ::usleep(10);
  return pty.queuedInput();
}

TEST(PseudoTerminalTest, HasTheSizeAskedForUntilResized) {
  PseudoTerminal pty(25, 80);
  EXPECT_EQ(sizeSeenByTheProgram(pty).ws_row, 25);
  EXPECT_EQ(sizeSeenByTheProgram(pty).ws_col, 80);
  pty.resize(12, 40);
  EXPECT_EQ(sizeSeenByTheProgram(pty).ws_row, 12);
  EXPECT_EQ(sizeSeenByTheProgram(pty).ws_col, 40);
}

// The session waits on queuedInput() for keys that must arrive together:
// in raw mode every byte counts, in canonical mode only whole lines.
TEST(PseudoTerminalTest, CountsTypedBytesAsTheProgramWillReadThem) {
  PseudoTerminal pty(25, 80);
  termios raw = pty.modes();
  ::cfmakeraw(&raw);
  pty.setModes(raw);
  EXPECT_EQ(pty.modes().c_lflag & ICANON, 0u);
  typeInto(pty, "15");
  EXPECT_EQ(queuedOnceSettled(pty, 2), 2);

  // A new pair starts in canonical mode, so "ab" counts as 0 until the newline completes the line;
  // then all 3 bytes count, the newline included.
  PseudoTerminal canonical(25, 80);
  typeInto(canonical, "ab");
  ::usleep(20000);
  EXPECT_EQ(canonical.queuedInput(), 0);
  typeInto(canonical, "\n");
  EXPECT_EQ(queuedOnceSettled(canonical, 3), 3);
}

TEST(PseudoTerminalTest, OwnsBothSidesAndKeepsThemFromChildren) {
  int master = -1;
  int slave = -1;
  {
    PseudoTerminal pty(25, 80);
    master = pty.master();
    slave = pty.slave();
    EXPECT_NE(::fcntl(master, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_NE(::fcntl(slave, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_NE(::fcntl(master, F_GETFL) & O_NONBLOCK, 0) << "reading output must never block";
  }
  // The numbers were copied out of the block, so they can be probed after the destructor ran:
  // fcntl gives -1 for a number that is no longer open.
  EXPECT_EQ(::fcntl(master, F_GETFD), -1);
  EXPECT_EQ(::fcntl(slave, F_GETFD), -1);
}

}  // namespace
}  // namespace terminal_harness::detail
