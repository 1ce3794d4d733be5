// The menu's failure report: which failure, where it was raised, and its
// message, in three lines. Before the console has come up it goes to
// standard error; once the console is shown it is a modal box over it.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "run_control/io_failure.h"
#include "run_control/run_console.h"
#include "runner/lines_after_run.h"

namespace quimbrel {

inline constexpr std::string_view kReportCaption = "Application Error";

// The report's three lines, each ending in a line feed:
//   Exception <className> in
//   module <moduleName> at <PPPP:CCCC>.
//   <message>, with "." added unless it is empty or already ends in one
std::string failureReportText(std::string_view className, std::string_view moduleName,
                              FailureLocation location, std::string_view message);

// The same into `buffer`, allocating nothing, cut to fit; returns its
// length.
std::size_t fillFailureReport(std::span<char> buffer, std::string_view className,
                              std::string_view moduleName, FailureLocation location,
                              std::string_view message) noexcept;

// Shows `report`: in a box over the console while it is shown, and then
// adds the failure's `line` (failure_line.h) to `lines`, since the box
// leaves no trace once the screen is gone; else on standard error, followed
// by the line. Then the end sequence with exit code 1 (endRun), whose exit
// code it returns. Allocates nothing.
int reportFailure(RunConsole& console, std::string_view report, std::string_view line,
                  LinesAfterRun& lines) noexcept;

}  // namespace quimbrel
