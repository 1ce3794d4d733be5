// How a command's work fails besides an IoFailure, and what the runner
// (runner/end_run.h) tells a command of a failure for its JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "run_control/io_failure.h"

namespace quimbrel {

// Raised by a command's work to stop with exit code 1, as for a failure,
// when it will not act: one line on standard error with `message` and
// `location`, of the kind "refused".
struct CommandRefusal {
  std::string message;  // "Nothing to undo: there is no backup quimbrel.dat~"
  FailureLocation location;
};

// Raised by a command's work where the data file was changed and a failure
// came after the change (IoFailure::fileChanged: flushing the directory, a
// close): what was done stands and is told, then the failure, whose line
// says that the change was made and what is uncertain; exit code 1.
struct FailureAfterChange {
  std::string report;  // what the work would have returned
  std::string done;    // "Cleaned", "Swapped with its backup quimbrel.dat~"
  IoFailure failure;
};

// A failure of a command's work, for what it writes besides its line.
struct CommandFailure {
  std::string_view message;     // as the line says it, without the line's full stop
  std::string_view kind;        // "I/O code 2", "refused", "out of memory"
  std::optional<int16_t> code;  // an IoFailure's
  FailureLocation location;
  bool fileChanged;  // the failure came after the file was changed
};

}  // namespace quimbrel
