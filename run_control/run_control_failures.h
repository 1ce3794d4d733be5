// The failure locations of the end of a run, listed once as the other
// parts' are (score_file/file_failures.h, cleaner/cleaner_failures.h,
// script_commands/script_failures.h).
#pragma once

#include <array>
#include <cstdint>

#include "run_control/io_failure.h"

namespace quimbrel {

// One value per place in the code, fixed for every version.
#define QUIMBREL_RUN_CONTROL_CHECKS(X) X(OutOfMemory, 0x0001)

enum class RunControlCheck : uint16_t {
#define QUIMBREL_RUN_CONTROL_CHECK_ENUMERATOR(name, value) name = value,
  QUIMBREL_RUN_CONTROL_CHECKS(QUIMBREL_RUN_CONTROL_CHECK_ENUMERATOR)
#undef QUIMBREL_RUN_CONTROL_CHECK_ENUMERATOR
};

// Every place, made from the same list.
inline constexpr std::array kAllRunControlChecks = {
#define QUIMBREL_RUN_CONTROL_CHECK_VALUE(name, value) RunControlCheck::name,
    QUIMBREL_RUN_CONTROL_CHECKS(QUIMBREL_RUN_CONTROL_CHECK_VALUE)
#undef QUIMBREL_RUN_CONTROL_CHECK_VALUE
};

constexpr FailureLocation locationOf(RunControlCheck check) {
  return failureLocation(ProgramPart::RunControl, static_cast<uint16_t>(check));
}

// The runner's writes of a script command's output to standard output keep
// the values they had when the cleaner made them, in the cleaner's part,
// where script_commands/script_failures.h keeps them taken.
inline constexpr FailureLocation kResultWriteLocation =
    failureLocation(ProgramPart::Cleaner, 0x0601);
inline constexpr FailureLocation kConfirmationWriteLocation =
    failureLocation(ProgramPart::Cleaner, 0x0602);

}  // namespace quimbrel
