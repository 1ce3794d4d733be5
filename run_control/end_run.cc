#include "run_control/end_run.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <new>

#include "run_control/failure_report.h"
#include "run_control/io_failure.h"

namespace quimbrel {
namespace {

std::array<char, 256> gNotice;
std::size_t gNoticeSize = 0;

// Runs the work and ends the run; the terminal is given back on return.
int runWorkToEnd(RunConsole& console, const std::function<void()>& work) noexcept {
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

}  // namespace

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

void setEndNotice(std::string_view line) noexcept {
  const std::size_t size = std::min(line.size(), gNotice.size() - 1);
  std::memcpy(gNotice.data(), line.data(), size);
  gNotice[size] = '\n';
  gNoticeSize = line.empty() ? 0 : size + 1;
}

int runToEnd(RunConsole& console, const std::function<void()>& work) noexcept {
  const int exitCode = runWorkToEnd(console, work);
  // After the terminal is given back, so that nothing wipes it.
  writeToStandardError({gNotice.data(), gNoticeSize});
  return exitCode;
}

}  // namespace quimbrel
