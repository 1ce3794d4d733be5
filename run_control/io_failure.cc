#include "run_control/io_failure.h"

#include <array>
#include <cerrno>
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

int16_t otherFailureCode(int error) {
  return static_cast<int16_t>(io_code::kOtherErrnoBase + error);
}

int16_t openFailureCode(int error, bool creating) {
  switch (error) {
    case ENOENT:
      return creating ? io_code::kInvalidFilename : io_code::kFileNotFound;
    case ENOTDIR:
      return io_code::kInvalidFilename;
    case EMFILE:
    case ENFILE:
      return io_code::kTooManyOpenFiles;
    case ENOSPC:  // no room for another file's entry or inode
    case EDQUOT:
      return io_code::kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return io_code::kAccessDenied;
    default:
      return otherFailureCode(error);
  }
}

int16_t writeFailureCode(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return io_code::kDiskFull;
    default:
      return otherFailureCode(error);
  }
}

int16_t enterFailureCode(int error) {
  if (error == ENAMETOOLONG) return io_code::kInvalidFilename;
  if (error == EMFILE || error == ENFILE) return otherFailureCode(error);
  return openFailureCode(error, /*creating=*/true);
}

IoFailure::IoFailure(int16_t code, FailureLocation location, FileChange change)
    : std::runtime_error("I/O failure"),
      code_(code),
      message_(ioFailureMessage(code)),
      location_(location),
      change_(change) {}

}  // namespace quimbrel
