#include "run_control/failure_report.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "run_control/end_run.h"
#include "run_control/failure_line.h"
#include "run_control/own_executable.h"
#include "run_control/safe_text.h"

namespace quimbrel {

std::string failureReportText(std::string_view className, std::string_view module,
                              FailureLocation location, std::string_view message) {
  std::array<char, 16> where;
  std::snprintf(where.data(), where.size(), "%04X:%04X", static_cast<unsigned>(location >> 16),
                static_cast<unsigned>(location & 0xFFFF));
  const bool needsStop = !message.empty() && message.back() != '.';
  std::string text;
  text.append("Exception ").append(className).append(" in\n");
  text.append("module ").append(module).append(" at ").append(where.data()).append(".\n");
  text.append(message).append(needsStop ? "." : "").append("\n");
  return text;
}

namespace {

// The out-of-memory report, made before it can be needed.
std::array<char, 4352> gOutOfMemoryReport;
std::size_t gOutOfMemoryReportLength = 0;
bool gMemoryRanOut = false;
RunConsole* gLastResort = nullptr;
// setReportedFile's file, and its line for running out of memory, made in
// advance; both empty until it is called.
std::string* gReportedFile = nullptr;
std::array<char, 4352> gOutOfMemoryLine;
std::size_t gOutOfMemoryLineLength = 0;

}  // namespace

void writeToStandardError(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

namespace {

// `line` is the failure's one line, for after a box; empty without a
// reported file.
int report(RunConsole& console, std::string_view text, std::string_view line) noexcept {
  if (console.isShown()) {
    console.showReport(kReportCaption, text);
    addEndNotice(line);
  } else {
    writeToStandardError(text);
  }
  return endRun(console, kExitFailure);
}

void onNoMemory() {
  gMemoryRanOut = true;
  throw std::bad_alloc();
}

// The runtime ends the process here when it cannot even make the
// exception for running out of memory; any other reason is a fault of the
// program, whose SIGABRT gives the terminal back (the console's handler).
[[noreturn]] void onTerminate() {
  if (!gMemoryRanOut) std::abort();
  if (gLastResort == nullptr) {
    writeToStandardError({gOutOfMemoryReport.data(), gOutOfMemoryReportLength});
    std::_Exit(kExitFailure);
  }
  const int exitCode = reportOutOfMemory(*gLastResort);
  gLastResort->remove();
  writeEndNotice();
  std::_Exit(exitCode);
}

}  // namespace

LastResortConsole::LastResortConsole(RunConsole& console) {
  gLastResort = &console;
}

LastResortConsole::~LastResortConsole() {
  gLastResort = nullptr;
}

void prepareOutOfMemoryReport() {
  std::set_new_handler(onNoMemory);
  std::set_terminate(onTerminate);
  // Built from fixed buffers only, so that it cannot run out of memory
  // itself.
  std::array<char, 4096> path;
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  path[n > 0 ? static_cast<std::size_t>(n) : 0] = '\0';
  char* slash = std::strrchr(path.data(), '/');
  char* name = slash != nullptr ? slash + 1 : path.data();
  makeTerminalSafe(name, std::strlen(name));
  const int length =
      std::snprintf(gOutOfMemoryReport.data(), gOutOfMemoryReport.size(),
                    "Exception EOutOfMemory in\nmodule %s at %04X:%04X.\nOut of memory.\n", name,
                    static_cast<unsigned>(kOutOfMemoryLocation >> 16),
                    static_cast<unsigned>(kOutOfMemoryLocation & 0xFFFF));
  gOutOfMemoryReportLength =
      std::min(static_cast<std::size_t>(std::max(length, 0)), gOutOfMemoryReport.size() - 1);
}

void setReportedFile(std::string_view file) {
  static std::string reported;
  reported = file;
  gReportedFile = &reported;
  gOutOfMemoryLineLength = outOfMemoryLine(file, gOutOfMemoryLine.data(), gOutOfMemoryLine.size());
}

int reportFailure(RunConsole& console, const IoFailure& failure,
                  FailureLocation location) noexcept {
  try {
    const std::string text = failureReportText("EInOutError", terminalSafeText(ownExecutableName()),
                                               location, failure.message());
    const std::string line =
        gReportedFile == nullptr
            ? std::string()
            : failureLine(*gReportedFile, failure.message(),
                          "I/O code " + std::to_string(failure.code()), location);
    return report(console, text, line);
  } catch (const std::bad_alloc&) {
    return reportOutOfMemory(console);
  }
}

int reportOutOfMemory(RunConsole& console) noexcept {
  return report(console, std::string_view(gOutOfMemoryReport.data(), gOutOfMemoryReportLength),
                std::string_view(gOutOfMemoryLine.data(), gOutOfMemoryLineLength));
}

}  // namespace quimbrel
