// How the score file raises its failures: at its checks, each with a
// failure location of its own (run_control/failure_locations.h), and with
// the I/O codes that the file system's errors map to (run_control/io_failure.h).
#pragma once

#include <cstdint>

#include "run_control/io_failure.h"

namespace quimbrel {

// Raises IoFailure with `code` at `check`; out of line, so that the many
// checks do not each carry the code that raises.
[[noreturn]] void fail(int16_t code, FileCheck check);

// The same once the data file has been changed: the change stands.
[[noreturn]] void failAfterChange(int16_t code, FileCheck check);

}  // namespace quimbrel
