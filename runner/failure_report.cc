/*
 * Builds the report text by measuring and then filling with the same snprintf call, and carries a
 * failure to the end of the run. Where the report goes depends on whether the console is shown
 * when the failure arrives. Both ways then meet in endRun, which supplies the exit code.
 */
#include "runner/failure_report.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "run_control/write_all.h"

namespace quimbrel {

std::size_t fillFailureReport(std::span<char> buffer, std::string_view className,
                              std::string_view module, FailureLocation location,
                              std::string_view message) noexcept {
  const bool needsStop = !message.empty() && message.back() != '.';
  const int length = std::snprintf(
      buffer.data(), buffer.size(), "Exception %.*s in\nmodule %.*s at %04X:%04X.\n%.*s%s\n",
      static_cast<int>(className.size()), className.data(), static_cast<int>(module.size()),
      module.data(), static_cast<unsigned>(location >> 16),
      static_cast<unsigned>(location & 0xFFFF), static_cast<int>(message.size()), message.data(),
      needsStop ? "." : "");
  // A negative result means that snprintf failed; it counts as length 0, since the cast alone
  // would turn it into a huge length.
  const auto whole = static_cast<std::size_t>(std::max(length, 0));
  return buffer.empty() ? whole : std::min(whole, buffer.size() - 1);
}

std::string failureReportText(std::string_view className, std::string_view module,
                              FailureLocation location, std::string_view message) {
  std::string text(fillFailureReport({}, className, module, location, message), '\0');
  // Room for the terminating NUL that the filling writes.
  text.resize(
      fillFailureReport({text.data(), text.size() + 1}, className, module, location, message));
  return text;
}

int reportFailure(RunConsole& console, std::string_view report, std::string_view line,
                  LinesAfterRun& lines) noexcept {
  if (console.isShown()) {
    // Whether the user dismisses the box or closes the console at it makes no difference here: the
    // line is added either way.
    console.showReport(kReportCaption, report);
    lines.add(line);
  } else {
    writeAll(STDERR_FILENO, report);
    writeAll(STDERR_FILENO, line);
  }
  return endRun(console, kExitFailure);
}

}  // namespace quimbrel
