// Gives the terminal back from a fatal signal's handler, where neither the
// terminal library nor anything that allocates may run: the user's modes
// are set again and fixed bytes, made while the console came up, leave the
// full-screen mode. Armed with the modes before the terminal library
// touches the terminal, so that a crash inside it gives the terminal back
// as well. Everything here is async-signal-safe except arming.
#pragma once

#include <termios.h>

#include <string_view>

namespace quimbrel {

// From now on rescueTerminal() sets `usersModes` on standard input.
void armTerminalRescue(const termios& usersModes);

// The rescue also writes `leaveScreen` (attributes off, caret shown,
// alternate screen left; at most 255 bytes are kept) to standard output.
void setRescueScreenExit(std::string_view leaveScreen);

// The rescue also puts the terminal's own caret shape back, or pops the
// user's title from the terminal's title stack.
void restoreCaretShapeAtRescue();
void restoreTitleAtRescue();

// The console has given the terminal back itself: the rescue does nothing.
void disarmTerminalRescue();

// Does nothing unless armed; disarms. Also the way back where the console
// gives up coming up, as it needs neither the terminal library nor memory.
void rescueTerminal() noexcept;

// Writes "quimbrel-clean: <the signal's description>" and a line feed to
// standard error, for a crash once the terminal is back.
void sayFatalSignal(int signal) noexcept;

}  // namespace quimbrel
