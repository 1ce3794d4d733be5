// Running out of memory is reported as a failure: EOutOfMemory, "Out of
// memory", exit code 1. Its texts are made before they can be needed, in
// storage of their own, so that telling it takes no memory.
#pragma once

#include <string_view>

#include "run_control/failure_locations.h"
#include "run_control/io_failure.h"
#include "runner/lines_after_run.h"

namespace quimbrel {

// What running out of memory says, and where it is reported from.
inline constexpr std::string_view kOutOfMemoryMessage = "Out of memory";
inline constexpr FailureLocation kOutOfMemoryLocation = locationOf(RunControlCheck::OutOfMemory);

// How a run tells a failure: the menu's report of three lines
// (failure_report.h) followed by the one line, or the one line alone, as
// --show, --clean and --undo tell it (failure_line.h).
enum class FailureForm { Report, Line };

// Call first of all. Makes the report, and has operator new raise
// std::bad_alloc when memory runs out. Where the runtime cannot even make
// that exception, it ends the process from where it is; then the last
// resort gives the terminal back (run_control/terminal_rescue.h), writes
// the report in `form` to standard error, and ends the process with exit
// code 1. The line names no file until a run names one.
void prepareOutOfMemoryReport(FailureForm form) noexcept;

// A run begins on `file`: the line names it, and the last resort writes
// the report in `form`, then `lines` where given.
void setOutOfMemoryReportFor(std::string_view file, FailureForm form,
                             const LinesAfterRun* lines) noexcept;

// "Exception EOutOfMemory in\nmodule <program> at 0004:0001.\nOut of memory.\n"
std::string_view outOfMemoryReport() noexcept;

// "quimbrel-clean: <file>: Out of memory. (out of memory at 0004:0001)\n"
std::string_view outOfMemoryLine() noexcept;

}  // namespace quimbrel
