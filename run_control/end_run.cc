#include "run_control/end_run.h"

#include <cstdio>
#include <cstdlib>

namespace quimbrel {
namespace {
RunConsole* gConsole = nullptr;
}  // namespace

void setRunConsole(RunConsole* console) { gConsole = console; }
RunConsole* runConsole() { return gConsole; }

void endRun(int exitCode) {
  static bool ending = false;
  if (!ending) {
    ending = true;
    if (gConsole != nullptr && gConsole->isShown()) gConsole->remove();
  }
  std::fflush(nullptr);
  std::_Exit(exitCode);
}

void interruptRun() {
  if (gConsole != nullptr && gConsole->isShown()) gConsole->hideCaret();
  endRun(kExitInterrupt);
}

}  // namespace quimbrel
