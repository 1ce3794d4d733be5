// The failure of one checked file or console operation. Nothing in the
// program catches it on its way to the runner (runner/end_run.h), which
// reports it and ends the run with exit code 1.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "run_control/failure_locations.h"

namespace quimbrel {

// The I/O codes the program raises.
namespace io_code {
inline constexpr int16_t kFileNotFound = 2;
inline constexpr int16_t kInvalidFilename = 3;  // a directory on the way is missing
inline constexpr int16_t kTooManyOpenFiles = 4;
inline constexpr int16_t kAccessDenied = 5;
inline constexpr int16_t kReadBeyondEnd = 100;
inline constexpr int16_t kDiskFull = 101;
inline constexpr int16_t kConsoleNotOpen = 105;
// The data file's name denotes a FIFO, a device or a socket.
inline constexpr int16_t kNotRegularFile = 150;
// The data file's name denotes something else than the file that was loaded.
inline constexpr int16_t kFileReplaced = 151;
// The data file is a symbolic link, or has other names, in a directory
// where someone else than its owner could have made them.
inline constexpr int16_t kSharedLink = 152;
// Another run of this program holds the directory's lock for longer than a
// run waits for it.
inline constexpr int16_t kDirectoryBusy = 153;
// Any other failure of the system carries kOtherErrnoBase + errno, which is
// clear of every code above and tells the cause in the report.
inline constexpr int16_t kOtherErrnoBase = 1000;
}  // namespace io_code

// The I/O codes of the system's errors. 1000 + errno: any failure that has
// no code of its own.
int16_t otherFailureCode(int error);
// For opening or creating a file. ENOENT means a missing file when an
// existing file is opened, and a missing directory when one is created.
int16_t openFailureCode(int error, bool creating);
// For writing and flushing: whatever says the record does not fit.
int16_t writeFailureCode(int error);
// For entering a directory, or opening one to come back to: as for
// creating a file in it, but a name too long is an invalid one, and too
// many open files has no code of its own.
int16_t enterFailureCode(int error);

// The message for an I/O code, without a final full stop, as the menu's
// report shows it: the eight codes of the table their own texts, "I/O
// error N" for every other code, this program's own 150 to 153 included.
std::string ioFailureMessage(int16_t code);

// The same in plain words, for the one line that names the file (after
// the menu's run, and for --show, --clean and --undo): "Not a regular
// file", "File replaced while in use", "Linked file in a shared
// directory" and "Directory in use by another run" for 150 to 153,
// ioFailureMessage for every other code.
std::string plainFailureMessage(int16_t code);

// Whether the data file had already been changed when the failure came:
// a failure after the new record took the file's name (flushing the
// directory, a close) leaves the change made, and the run must say so.
enum class FileChange { None, Made };

class IoFailure : public std::runtime_error {
 public:
  // `code` is never 0; the message is looked up here, once.
  IoFailure(int16_t code, FailureLocation location, FileChange change = FileChange::None);

  int16_t code() const { return code_; }
  // ioFailureMessage(code()).
  const std::string& message() const { return message_; }
  FailureLocation location() const { return location_; }
  bool fileChanged() const { return change_ == FileChange::Made; }

 private:
  int16_t code_;
  std::string message_;
  FailureLocation location_;
  FileChange change_;
};

// Raises IoFailure when `code` is not 0.
inline void checkIoCode(int16_t code, FailureLocation location) {
  if (code != 0) throw IoFailure(code, location);
}

}  // namespace quimbrel
