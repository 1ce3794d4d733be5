/*
 * Formats a failure as one line of text through a single snprintf call. The string version runs
 * that filler twice, first with no buffer to measure the line and then into a string of that size,
 * so the text made with and without allocation stays the same. An IoFailure is first turned into
 * its words and kind and then takes the same path.
 */
#include "runner/failure_line.h"

#include <algorithm>
#include <cstdio>

#include "run_control/own_executable.h"

namespace quimbrel {

std::size_t fillFailureLine(std::span<char> buffer, std::string_view file, std::string_view message,
                            std::string_view kind, FailureLocation location) noexcept {
  const std::string_view fileSeparator = file.empty() ? "" : ": ";
  const bool needsStop = !message.empty() && message.back() != '.';
  const int length = std::snprintf(
      buffer.data(), buffer.size(), "%.*s: %.*s%.*s%.*s%s (%.*s at %04X:%04X)\n",
      static_cast<int>(kProgramName.size()), kProgramName.data(), static_cast<int>(file.size()),
      file.data(), static_cast<int>(fileSeparator.size()), fileSeparator.data(),
      static_cast<int>(message.size()), message.data(), needsStop ? "." : "",
      static_cast<int>(kind.size()), kind.data(), static_cast<unsigned>(location >> 16),
      static_cast<unsigned>(location & 0xFFFF));
  const auto whole = static_cast<std::size_t>(std::max(length, 0));
  // snprintf returns the length of the whole text even when it cuts it, so the result is capped at
  // the characters stored before the NUL. With no buffer the full length comes back, which the
  // measuring call relies on.
  return buffer.empty() ? whole : std::min(whole, buffer.size() - 1);
}

std::string failureLine(std::string_view file, std::string_view message, std::string_view kind,
                        FailureLocation location) {
  std::string line(fillFailureLine({}, file, message, kind, location), '\0');
  // Room for the terminating NUL that the filling writes.
  line.resize(fillFailureLine({line.data(), line.size() + 1}, file, message, kind, location));
  return line;
}

std::string failureLine(std::string_view file, const IoFailure& failure) {
  return failureLine(file, plainFailureMessage(failure.code()), ioCodeKind(failure.code()),
                     failure.location());
}

std::string ioCodeKind(int16_t code) {
  return "I/O code " + std::to_string(code);
}

}  // namespace quimbrel
