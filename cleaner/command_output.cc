#include "cleaner/command_output.h"

#include <cerrno>
#include <cstring>

#include "cleaner/visible_text.h"
#include "run_control/failure_report.h"
#include "run_control/own_executable.h"

namespace quimbrel {

std::string commandFailureText(const IoFailure& failure) {
  return failureReportText("EInOutError", visibleText(ownExecutableName()), failure.location(),
                           failure.message());
}

std::string commandOutOfMemoryText() {
  return failureReportText("EOutOfMemory", visibleText(ownExecutableName()), kOutOfMemoryLocation,
                           "Out of memory");
}

bool writeResult(std::FILE* out, std::FILE* err, std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0) {
    return true;
  }
  const std::string reason = std::strerror(errno);
  writeReport(err, "quimbrel-clean: write error: " + reason + "\n");
  return false;
}

void writeReport(std::FILE* err, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), err);
  std::fflush(err);
}

}  // namespace quimbrel
