#include "runner/out_of_memory.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <exception>
#include <new>

#include "run_control/exit_codes.h"
#include "run_control/own_executable.h"
#include "run_control/terminal_rescue.h"
#include "run_control/write_all.h"
#include "runner/failure_line.h"
#include "runner/failure_report.h"

namespace quimbrel {
namespace {

// Room for the longest file name and path the system gives.
std::array<char, 4352> gReport;
std::size_t gReportLength = 0;
std::array<char, 4352> gLine;
std::size_t gLineLength = 0;

bool gMemoryRanOut = false;
FailureForm gLastResortForm = FailureForm::Report;
const LinesAfterRun* gLastResortLines = nullptr;

void onNoMemory() {
  gMemoryRanOut = true;
  throw std::bad_alloc();
}

// The runtime ends the process here when it cannot even make the
// exception for running out of memory. Nothing that needs memory can run
// now, the console least of all: the rescue gives the terminal back with
// bytes made in advance. Any other reason is a fault of the program, whose
// SIGABRT gives the terminal back as every crash does.
[[noreturn]] void onTerminate() {
  if (!gMemoryRanOut) std::abort();
  rescueTerminal();
  if (gLastResortForm == FailureForm::Report) writeAll(STDERR_FILENO, outOfMemoryReport());
  writeAll(STDERR_FILENO, outOfMemoryLine());
  if (gLastResortLines != nullptr) writeAll(STDERR_FILENO, gLastResortLines->text());
  std::_Exit(kExitFailure);
}

}  // namespace

void prepareOutOfMemoryReport(FailureForm form) noexcept {
  std::set_new_handler(onNoMemory);
  std::set_terminate(onTerminate);
  gReportLength = fillFailureReport(gReport, "EOutOfMemory", reportedProgramName(),
                                    kOutOfMemoryLocation, kOutOfMemoryMessage);
  setOutOfMemoryReportFor("", form, nullptr);
}

void setOutOfMemoryReportFor(std::string_view file, FailureForm form,
                             const LinesAfterRun* lines) noexcept {
  gLineLength =
      fillFailureLine(gLine, file, kOutOfMemoryMessage, kOutOfMemoryKind, kOutOfMemoryLocation);
  gLastResortForm = form;
  gLastResortLines = lines;
}

std::string_view outOfMemoryReport() noexcept {
  return {gReport.data(), gReportLength};
}

std::string_view outOfMemoryLine() noexcept {
  return {gLine.data(), gLineLength};
}

}  // namespace quimbrel
