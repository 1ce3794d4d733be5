#include "run_control/end_run.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace quimbrel {
namespace {
RunConsole* gConsole = nullptr;
}  // namespace

void setRunConsole(RunConsole* console) {
  gConsole = console;
}
RunConsole* runConsole() {
  return gConsole;
}

void endRun(int exitCode) noexcept {
  static bool ending = false;
  static int fixedExitCode = 0;
  // A second end (a signal or key met while the first one serves the
  // console) cannot change the exit code of the first.
  if (!ending) {
    ending = true;
    fixedExitCode = exitCode;
    if (gConsole != nullptr && gConsole->isShown()) {
      std::array<char, 160> inactive;
      const std::string_view title = gConsole->title();
      std::snprintf(inactive.data(), inactive.size(), "(Inactive %.*s)",
                    static_cast<int>(title.size()), title.data());
      gConsole->setTitle(inactive.data());
      gConsole->switchInterruptKeysOff();
      gConsole->serveUntilClosed();
    }
  }
  std::fflush(nullptr);
  std::_Exit(fixedExitCode);
}

void interruptRun() noexcept {
  if (gConsole != nullptr && gConsole->isShown()) gConsole->hideCaret();
  endRun(kExitInterrupt);
}

}  // namespace quimbrel
