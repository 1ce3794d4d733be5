#include "cleaner/command_output.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "cleaner/visible_text.h"
#include "console/held_signals.h"
#include "run_control/end_run.h"
#include "run_control/failure_report.h"
#include "run_control/own_executable.h"

namespace quimbrel {

std::string commandFailureText(const IoFailure& failure) {
  return failureReportText("EInOutError", visibleText(ownExecutableName()), failure.location(),
                           failure.message());
}

std::string commandOutOfMemoryText() {
  return failureReportText("EOutOfMemory", visibleText(ownExecutableName()), kOutOfMemoryLocation,
                           "Out of memory");
}

bool writeResult(std::FILE* out, std::FILE* err, std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0) {
    return true;
  }
  const std::string reason = std::strerror(errno);
  writeReport(err, "quimbrel-clean: write error: " + reason + "\n");
  return false;
}

void writeReport(std::FILE* err, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), err);
  std::fflush(err);
}

int runCommand(std::FILE* out, std::FILE* err, const std::function<std::string()>& work) {
  const std::string outOfMemory = commandOutOfMemoryText();
  std::string output;
  try {
    output = work();
  } catch (const IoFailure& failure) {
    writeReport(err, commandFailureText(failure));
    return kExitFailure;
  } catch (const CommandRefusal& refusal) {
    writeReport(err, refusal.text);
    return kExitFailure;
  } catch (const std::bad_alloc&) {
    writeReport(err, outOfMemory);
    return kExitFailure;
  }
  return writeResult(out, err, output) ? kExitNormal : kExitFailure;
}

SignalsHeldWhileSaving::SignalsHeldWhileSaving() {
  sigset_t held;
  sigemptyset(&held);
  addRunEndingSignals(held);
  sigprocmask(SIG_BLOCK, &held, &previous_);
}

SignalsHeldWhileSaving::~SignalsHeldWhileSaving() {
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace quimbrel
