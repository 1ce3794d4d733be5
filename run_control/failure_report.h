// The failure report: which failure, where it was raised, and its message.
// Before the console has come up it goes to standard error; once the
// console is shown it is a modal box over it.
#pragma once

#include <string>
#include <string_view>

#include "run_control/end_run.h"
#include "run_control/io_failure.h"
#include "run_control/run_control_failures.h"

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
inline constexpr FailureLocation kOutOfMemoryLocation = locationOf(RunControlCheck::OutOfMemory);

// Writes all of `text` to standard error, allocating nothing; gives up
// where the stream is gone.
void writeToStandardError(std::string_view text);

// Makes the out-of-memory report in advance, so that reporting it later
// needs no memory, and has the runtime raise std::bad_alloc and, where it
// cannot, report it all the same (LastResortConsole). Call once, first of
// all.
void prepareOutOfMemoryReport();

// The file the run works on, as the user named it and made visible
// (cleaner/shown_path.h). From then on a report shown in a box over the
// console is told once more, after the terminal is given back, as the
// end notice's last line (failure_line.h), so that the terminal keeps a
// record of it. Call before the run's work, after
// prepareOutOfMemoryReport.
void setReportedFile(std::string_view file);

// Shows the report (a box over the console if it is shown, else on
// standard error), then endRun(console, 1); returns its exit code.
int reportFailure(RunConsole& console, const IoFailure& failure, FailureLocation location) noexcept;

// The same for the out-of-memory failure; allocates nothing.
int reportOutOfMemory(RunConsole& console) noexcept;

// Without memory even the std::bad_alloc for it may not be had, and the
// runtime ends the process from where it is instead of letting the
// failure travel up. While a LastResortConsole lives, that end still shows
// the out-of-memory report on its console, serves it and gives the
// terminal back before the process ends with exit code 1.
class LastResortConsole {
 public:
  explicit LastResortConsole(RunConsole& console);
  ~LastResortConsole();
  LastResortConsole(const LastResortConsole&) = delete;
  LastResortConsole& operator=(const LastResortConsole&) = delete;
};

}  // namespace quimbrel
