// The pseudo-terminal a session runs its program on. Internal to the
// harness.
#pragma once

#include <termios.h>

#include "terminal_harness/owned_descriptor.h"

namespace terminal_harness::detail {

// A master and slave pair, both closed with it. The session reads the
// program's output from the master and types into it; the slave becomes the
// program's terminal, and the session keeps it open, so its modes and its
// input queue can be read while the program runs and after it ended.
class PseudoTerminal {
 public:
  // Opens a pair of the given size, both sides close-on-exec and the master
  // non-blocking. Throws std::runtime_error when the system has none to
  // give.
  PseudoTerminal(int rows, int columns);

  int master() const { return master_.get(); }
  int slave() const { return slave_.get(); }

  // Sets the terminal's size (TIOCSWINSZ), as a terminal emulator does
  // when its window changes; the kernel tells the program's foreground
  // process group with SIGWINCH.
  void resize(int rows, int columns);

  // How many typed bytes wait in the input queue, not yet read by the
  // program. In canonical mode the kernel counts only whole lines.
  int queuedInput() const;

  // The slave side's termios, as `stty` reads and sets it.
  termios modes() const;
  void setModes(const termios& modes);

 private:
  OwnedDescriptor master_;
  OwnedDescriptor slave_;
};

}  // namespace terminal_harness::detail
