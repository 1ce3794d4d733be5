/*
 * Readies the console: the program's path, which may hold control bytes, is made safe before
 * becoming the title.
 */
#include "console/terminal_console.h"

#include "run_control/held_signals.h"
#include "run_control/safe_text.h"
#include "run_control/own_executable.h"

namespace quimbrel {

void TerminalConsole::prepare() {
  Console::prepare(terminalSafeTitle(ownExecutablePath()));
  installSignalHandlers();
}

}  // namespace quimbrel
