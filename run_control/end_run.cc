#include "run_control/end_run.h"

#include <array>
#include <cstdio>
#include <new>

#include "run_control/failure_report.h"
#include "run_control/io_failure.h"

namespace quimbrel {

void interruptRun(RunConsole& console) {
  if (console.isShown()) console.hideCaret();
  throw RunEnd{kExitInterrupt};
}

int endRun(RunConsole& console, int exitCode) noexcept {
  if (console.isShown()) {
    std::array<char, 160> inactive;
    const std::string_view title = console.title();
    std::snprintf(inactive.data(), inactive.size(), "(Inactive %.*s)",
                  static_cast<int>(title.size()), title.data());
    console.setTitle(inactive.data());
    console.switchInterruptKeysOff();
    console.serveUntilClosed();
  }
  return exitCode;
}

int runToEnd(RunConsole& console, const std::function<void()>& work) noexcept {
  const LastResortConsole lastResort(console);
  try {
    work();
    console.remove();  // work that returns ends as closeConsole does
    return kExitNormal;
  } catch (const RunEnd& end) {
    return endRun(console, end.exitCode);
  } catch (const IoFailure& failure) {
    return reportFailure(console, failure, failure.location());
  } catch (const std::bad_alloc&) {
    return reportOutOfMemory(console);
  }
}

}  // namespace quimbrel
