// The console on the terminal of standard input and output: the console
// of console.h, shown on the terminal's screen (terminal_screen.h) and
// taking keys from it (terminal_keys.h). The menu and the end of the run see
// it only through TextConsole and RunConsole.
#pragma once

#include "console/console.h"
#include "console/terminal_keys.h"
#include "console/terminal_screen.h"

namespace quimbrel {

namespace detail {
// Made before the console that uses them, and gone after it.
struct TerminalScreenAndKeys {
  TerminalScreen screen;
  TerminalKeys keys;
};
}  // namespace detail

class TerminalConsole final : private detail::TerminalScreenAndKeys, public Console {
 public:
  // Allocates nothing and touches nothing.
  TerminalConsole() : Console(screen, keys) {}

  // Prepares the console without touching the terminal: its title is the
  // program's own path, and the signals are handled from now on; they are
  // held once the console comes up. Call once, before the first text is
  // written.
  void prepare();
};

}  // namespace quimbrel
