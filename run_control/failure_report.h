// The failure report: which failure, where it was raised, and its message.
#pragma once

#include <string>
#include <string_view>

#include "run_control/io_failure.h"

namespace quimbrel {

inline constexpr std::string_view kReportCaption = "Application Error";

// The report's three lines, each ending in a line feed:
//   Exception <className> in
//   module <moduleName> at <PPPP:CCCC>.
//   <message>, with "." added unless it is empty or already ends in one
std::string failureReportText(std::string_view className, std::string_view moduleName,
                              FailureLocation location, std::string_view message);

// Reports the failure and ends the run with exit code 1.
[[noreturn]] void reportFailure(const IoFailure& failure, FailureLocation location);

// The same for running out of memory.
[[noreturn]] void reportOutOfMemory(FailureLocation location);

}  // namespace quimbrel
