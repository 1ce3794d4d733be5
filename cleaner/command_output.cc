#include "cleaner/command_output.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <new>

#include "cleaner/cleaner_failures.h"
#include "console/held_signals.h"
#include "run_control/end_run.h"
#include "run_control/failure_line.h"

namespace quimbrel {
namespace {

// Within runCommand, a hold's end leaves the signals held; runCommand
// puts back the mask it started with once the output is written.
bool gInCommand = false;

// Ends runCommand's deferral of held signals, whichever way it returns.
class HoldUntilOutput {
 public:
  HoldUntilOutput() {
    sigprocmask(SIG_SETMASK, nullptr, &mask_);
    gInCommand = true;
  }
  ~HoldUntilOutput() {
    gInCommand = false;
    sigprocmask(SIG_SETMASK, &mask_, nullptr);
  }
  HoldUntilOutput(const HoldUntilOutput&) = delete;
  HoldUntilOutput& operator=(const HoldUntilOutput&) = delete;

 private:
  sigset_t mask_;
};

bool writeAll(std::FILE* out, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
}

}  // namespace

bool writeResult(std::FILE* out, std::FILE* err, std::string_view text) {
  if (writeAll(out, text)) return true;
  const std::string reason = std::strerror(errno);
  writeReport(err, "quimbrel-clean: write error: " + reason + "\n");
  return false;
}

void writeReport(std::FILE* err, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), err);
  std::fflush(err);
}

int runCommand(std::string_view file, OutputRole role, std::FILE* out, std::FILE* err,
               const std::function<std::string()>& work) {
  // Made first, so that running out of memory can still be told.
  std::array<char, 4352> outOfMemory;
  const std::size_t outOfMemoryLength =
      outOfMemoryLine(file, outOfMemory.data(), outOfMemory.size());
  const HoldUntilOutput hold;
  std::string output;
  try {
    output = work();
  } catch (const IoFailure& failure) {
    writeReport(err, failureLine(file, failure));
    return kExitFailure;
  } catch (const CommandRefusal& refusal) {
    writeReport(err, failureLine(file, refusal.message, kRefusedKind, refusal.location));
    return kExitFailure;
  } catch (const std::bad_alloc&) {
    writeReport(err, {outOfMemory.data(), outOfMemoryLength});
    return kExitFailure;
  }
  if (writeAll(out, output)) return kExitNormal;
  const std::string reason = std::strerror(errno);
  if (role == OutputRole::Result) {
    writeReport(err, failureLine(file, "Standard output failed: " + reason, kWriteErrorKind,
                                 locationOf(CleanerCheck::ResultWrite)));
    return kExitFailure;
  }
  writeReport(err, failureLine(file, "Done, but its report to standard output failed: " + reason,
                               kWriteErrorKind, locationOf(CleanerCheck::ConfirmationWrite)));
  return kExitNormal;
}

SignalsHeldWhileSaving::SignalsHeldWhileSaving() {
  sigset_t held;
  sigemptyset(&held);
  addRunEndingSignals(held);
  sigprocmask(SIG_BLOCK, &held, &previous_);
}

SignalsHeldWhileSaving::~SignalsHeldWhileSaving() {
  if (!gInCommand) sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace quimbrel
