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

constexpr std::size_t kLongestNoticeLine = 1023;
std::array<char, 4 * (kLongestNoticeLine + 1)> gNotice;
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
  gNoticeSize = 0;
  addEndNotice(line);
}

void addEndNotice(std::string_view line) noexcept {
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.empty()) return;
  const std::size_t size = std::min(line.size(), kLongestNoticeLine);
  if (gNoticeSize + size + 1 > gNotice.size()) return;
  std::memcpy(gNotice.data() + gNoticeSize, line.data(), size);
  gNotice[gNoticeSize + size] = '\n';
  gNoticeSize += size + 1;
}

void writeEndNotice() noexcept {
  writeToStandardError({gNotice.data(), gNoticeSize});
  gNoticeSize = 0;
}

int runToEnd(RunConsole& console, const std::function<void()>& work) noexcept {
  const int exitCode = runWorkToEnd(console, work);
  // After the terminal is given back, so that nothing wipes it.
  writeEndNotice();
  return exitCode;
}

}  // namespace quimbrel
