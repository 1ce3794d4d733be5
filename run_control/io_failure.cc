#include "run_control/io_failure.h"

#include <array>
#include <utility>

namespace quimbrel {

std::string ioFailureMessage(int16_t code) {
  // Searched in this order; the rows for 15 and 106 stay although nothing
  // here raises them.
  static constexpr std::array<std::pair<int16_t, const char*>, 8> kMessages = {{
      {2, "File not found"},
      {3, "Invalid filename"},
      {4, "Too many open files"},
      {5, "File access denied"},
      {15, "Invalid drive"},
      {100, "Read beyond end of file"},
      {101, "Disk full"},
      {106, "Invalid numeric input"},
  }};
  for (const auto& [known, message] : kMessages) {
    if (known == code) return message;
  }
  return "I/O error " + std::to_string(code);
}

std::string plainFailureMessage(int16_t code) {
  static constexpr std::array<std::pair<int16_t, const char*>, 4> kOwnCodes = {{
      {io_code::kNotRegularFile, "Not a regular file"},
      {io_code::kFileReplaced, "File replaced while in use"},
      {io_code::kSharedLink, "Linked file in a shared directory"},
      {io_code::kDirectoryBusy, "Directory in use by another run"},
  }};
  for (const auto& [own, message] : kOwnCodes) {
    if (own == code) return message;
  }
  return ioFailureMessage(code);
}

IoFailure::IoFailure(int16_t code, FailureLocation location, FileChange change)
    : std::runtime_error("I/O failure"),
      code_(code),
      message_(ioFailureMessage(code)),
      location_(location),
      change_(change) {}

}  // namespace quimbrel
