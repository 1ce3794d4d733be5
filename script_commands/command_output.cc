/*
 * Writes a command's text to the given streams and flushes it; a failed result gets one line on
 * the error stream, whose own failure is dropped.
 */
#include "script_commands/command_output.h"

#include <cerrno>
#include <cstring>

#include "run_control/own_executable.h"
#include "run_control/safe_text.h"
#include "run_control/write_all.h"

namespace quimbrel {

std::string ReportOptions::shownFile() const {
  return visibleText(file);
}

bool writeResult(std::FILE* out, std::FILE* err, std::string_view text) {
  if (writeToStream(out, text)) return true;
  // Copied before writeReport runs, which could change errno.
  const std::string reason = std::strerror(errno);
  writeReport(err, std::string(kProgramName) + ": write error: " + reason + "\n");
  return false;
}

void writeReport(std::FILE* err, std::string_view text) {
  writeToStream(err, text);
}

}  // namespace quimbrel
