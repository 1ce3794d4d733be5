/*
 * Formats a failure as one line, "program: file: message. (kind at PPPP:CCCC)". The string
 * versions build it in a std::string, while the out-of-memory line goes into the caller's buffer
 * with the same layout, so a change to one format must be made in both.
 */
#include "run_control/failure_line.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "run_control/failure_report.h"

namespace quimbrel {
namespace {

constexpr const char* kProgramName = "quimbrel-clean";

}  // namespace

std::string failureLine(std::string_view file, std::string_view message, std::string_view kind,
                        FailureLocation location) {
  std::array<char, 16> where;
  // Upper and lower 16 bits in hex: 0x00020304 gives "0002:0304", nine characters and the NUL.
  std::snprintf(where.data(), where.size(), "%04X:%04X", static_cast<unsigned>(location >> 16),
                static_cast<unsigned>(location & 0xFFFF));
  // An empty message gets no full stop, and one that ends in a full stop gets no second.
  const bool needsStop = !message.empty() && message.back() != '.';
  std::string line = kProgramName;
  line.append(": ").append(file).append(": ").append(message).append(needsStop ? "." : "");
  line.append(" (").append(kind).append(" at ").append(where.data()).append(")\n");
  return line;
}

std::string failureLine(std::string_view file, const IoFailure& failure) {
  return failureLine(file, failure.message(), "I/O code " + std::to_string(failure.code()),
                     failure.location());
}

std::size_t outOfMemoryLine(std::string_view file, char* buffer, std::size_t size) {
  // Without this, size - 1 below would wrap around.
  if (size == 0) return 0;
  // The precisions bound the views, which need not end in a NUL.
  const int length = std::snprintf(
      buffer, size, "%s: %.*s: Out of memory. (%.*s at %04X:%04X)\n", kProgramName,
      static_cast<int>(file.size()), file.data(), static_cast<int>(kOutOfMemoryKind.size()),
      kOutOfMemoryKind.data(), static_cast<unsigned>(kOutOfMemoryLocation >> 16),
      static_cast<unsigned>(kOutOfMemoryLocation & 0xFFFF));
  // snprintf returns the untruncated length, or a negative value on error; the clamp gives the
  // characters really stored, at most 15 for a size of 16.
  return std::min(static_cast<std::size_t>(std::max(length, 0)), size - 1);
}

}  // namespace quimbrel
