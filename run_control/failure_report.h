// The failure report: which failure, where it was raised, and its message.
// Before the console has come up it goes to standard error; once the
// console is shown it is a modal box over it.
#pragma once

#include <string>
#include <string_view>

#include "run_control/io_failure.h"

namespace quimbrel {

inline constexpr std::string_view kReportCaption = "Application Error";

// The report's three lines, each ending in a line feed (the report made
// from them gives the module name made safe for a terminal):
//   Exception <className> in
//   module <moduleName> at <PPPP:CCCC>.
//   <message>, with "." added unless it is empty or already ends in one
std::string failureReportText(std::string_view className, std::string_view moduleName,
                              FailureLocation location, std::string_view message);

// Where running out of memory is reported from.
inline constexpr FailureLocation kOutOfMemoryLocation = failureLocation(ProgramPart::RunControl, 1);

// Makes the out-of-memory report in advance, so that reporting it later
// needs no memory, and reports it too where the runtime cannot even raise
// std::bad_alloc (its exception needs memory). Call once, before the first
// checked operation.
void prepareOutOfMemoryReport();

// Shows the report, then endRun(1).
[[noreturn]] void reportFailure(const IoFailure& failure, FailureLocation location) noexcept;

// The same for the out-of-memory failure; allocates nothing.
[[noreturn]] void reportOutOfMemory() noexcept;

}  // namespace quimbrel
