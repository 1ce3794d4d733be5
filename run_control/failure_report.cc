#include "run_control/failure_report.h"

#include <array>
#include <cstdio>

#include "run_control/end_run.h"
#include "run_control/own_executable.h"

namespace quimbrel {

std::string failureReportText(std::string_view className, std::string_view module,
                              FailureLocation location, std::string_view message) {
  std::array<char, 16> where;
  std::snprintf(where.data(), where.size(), "%04X:%04X", static_cast<unsigned>(location >> 16),
                static_cast<unsigned>(location & 0xFFFF));
  const bool needsStop = !message.empty() && message.back() != '.';
  std::string text;
  text.append("Exception ").append(className).append(" in\n");
  text.append("module ").append(module).append(" at ").append(where.data()).append(".\n");
  text.append(message).append(needsStop ? "." : "").append("\n");
  return text;
}

namespace {

[[noreturn]] void report(const std::string& text) {
  // The report goes to the user's own screen, not the full-screen one.
  if (RunConsole* console = runConsole(); console != nullptr && console->isShown()) {
    console->remove();
  }
  std::fwrite(text.data(), 1, text.size(), stderr);
  endRun(kExitFailure);
}

}  // namespace

void reportFailure(const IoFailure& failure, FailureLocation location) {
  report(failureReportText("EInOutError", ownExecutableName(), location, failure.message()));
}

void reportOutOfMemory(FailureLocation location) {
  report(failureReportText("EOutOfMemory", ownExecutableName(), location, "Out of memory"));
}

}  // namespace quimbrel
