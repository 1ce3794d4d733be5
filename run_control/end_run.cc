#include "run_control/end_run.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quimbrel {
namespace {
RunConsole* gConsole = nullptr;

std::array<char, 256> gNotice;
std::size_t gNoticeSize = 0;
std::atomic<bool> gNoticeWritten{false};

// Async-signal-safe: a second end may come from a signal handler.
void writeEndNotice() noexcept {
  if (gNoticeSize == 0 || gNoticeWritten.exchange(true)) return;
  for (std::size_t done = 0; done < gNoticeSize;) {
    const ssize_t n = ::write(STDERR_FILENO, gNotice.data() + done, gNoticeSize - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}
}  // namespace

void setRunConsole(RunConsole* console) {
  gConsole = console;
}
RunConsole* runConsole() {
  return gConsole;
}

void setEndNotice(std::string_view line) noexcept {
  const std::size_t size = std::min(line.size(), gNotice.size() - 1);
  std::memcpy(gNotice.data(), line.data(), size);
  gNotice[size] = '\n';
  gNoticeSize = line.empty() ? 0 : size + 1;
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
  writeEndNotice();
  std::_Exit(fixedExitCode);
}

void interruptRun() noexcept {
  if (gConsole != nullptr && gConsole->isShown()) gConsole->hideCaret();
  endRun(kExitInterrupt);
}

}  // namespace quimbrel
