/*
 * Ends a run, touching the console only while it is shown: an interrupt leaves by exception, the
 * end sequence by returning its code.
 */
#include "run_control/run_console.h"

#include <array>
#include <cstdio>

namespace quimbrel {

void interruptRun(RunConsole& console) {
  if (console.isShown()) console.hideCaret();
  throw RunEnd{kExitInterrupt};
}

int endRun(RunConsole& console, int exitCode) noexcept {
  if (console.isShown()) {
    std::array<char, 160> inactive;
    const std::string_view title = console.title();
    // The precision bounds the read, as a string_view need not end in NUL.
    std::snprintf(inactive.data(), inactive.size(), "(Inactive %.*s)",
                  static_cast<int>(title.size()), title.data());
    console.setTitle(inactive.data());
    console.switchInterruptKeysOff();
    console.serveUntilClosed();
  }
  return exitCode;
}

}  // namespace quimbrel
