#include "run_control/end_run.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <new>

#include "run_control/failure_line.h"
#include "run_control/failure_report.h"
#include "run_control/held_signals.h"
#include "run_control/out_of_memory.h"
#include "run_control/own_executable.h"
#include "run_control/run_control_failures.h"
#include "run_control/write_all.h"

namespace quimbrel {
namespace {

// Where a command's standard output failed; the cleaner's numbers, as
// users have seen them.

// A failure as the ends tell it.
struct Failure {
  std::string_view className;  // the report's first line names it
  std::string_view message;
  std::string_view kind;  // the line's parentheses name it
  FailureLocation location;
};

// How one mode tells each end of its run.
class RunMode {
 public:
  // The work returned.
  virtual int finish() noexcept = 0;
  // The work raised RunEnd.
  virtual int end(int exitCode) noexcept = 0;
  // The work failed. May raise std::bad_alloc while it makes its texts,
  // before it tells anything.
  virtual int fail(const Failure& failure) = 0;
  virtual int runOutOfMemory() noexcept = 0;
  // The work changed the file, and then failed. May raise std::bad_alloc
  // while it makes its texts.
  virtual int failAfterChange(const FailureAfterChange& failure) = 0;

 protected:
  ~RunMode() = default;
};

// The one runner of every mode.
template <typename Work>
int runToEnd(RunMode& mode, const Work& work) noexcept {
  try {
    try {
      work();
      return mode.finish();
    } catch (const RunEnd& end) {
      return mode.end(end.exitCode);
    } catch (const IoFailure& failure) {
      const std::string kind = ioCodeKind(failure.code());
      return mode.fail({"EInOutError", failure.message(), kind, failure.location()});
    } catch (const FailureAfterChange& failure) {
      return mode.failAfterChange(failure);
    } catch (const CommandRefusal& refusal) {
      // Only a command refuses, and its line names no class: the name is
      // for a report, should the menu ever meet one.
      return mode.fail({"ECommandRefused", refusal.message, kRefusedKind, refusal.location});
    }
  } catch (const std::bad_alloc&) {
    return mode.runOutOfMemory();
  }
}

// The menu: its console, the report and the inactive console.
class MenuMode final : public RunMode {
 public:
  MenuMode(RunConsole& console, std::string_view file) : console_(console), file_(file) {}

  int finish() noexcept override {
    console_.remove();
    return kExitNormal;
  }
  int end(int exitCode) noexcept override { return endRun(console_, exitCode); }
  int fail(const Failure& failure) override {
    const std::string report = failureReportText(failure.className, reportedProgramName(),
                                                 failure.location, failure.message);
    const std::string line = failureLine(file_, failure.message, failure.kind, failure.location);
    return reportFailure(console_, report, line, lines);
  }
  int runOutOfMemory() noexcept override {
    return reportFailure(console_, outOfMemoryReport(), outOfMemoryLine(), lines);
  }
  // The menu's saves raise the failure itself, which its report tells.
  int failAfterChange(const FailureAfterChange& failure) override {
    const std::string kind = ioCodeKind(failure.failure.code());
    return fail({"EInOutError", failure.failure.message(), kind, failure.failure.location()});
  }

  FinalLines lines;

 private:
  RunConsole& console_;
  std::string_view file_;
};

// A command: its output and its one line.
class CommandMode final : public RunMode {
 public:
  CommandMode(std::string_view file, OutputRole role, std::FILE* out, std::FILE* err)
      : file_(file), role_(role), out_(out), err_(err) {}

  int finish() noexcept override {
    if (writeToStream(out_, output)) return kExitNormal;
    const int error = errno;
    const bool result = role_ == OutputRole::Result;
    try {
      const std::string message =
          std::string(result ? "Standard output failed: "
                             : "Done, but its report to standard output failed: ") +
          std::strerror(error);
      writeToStream(err_, failureLine(file_, message, kWriteErrorKind,
                                      result ? kResultWriteLocation : kConfirmationWriteLocation));
    } catch (const std::bad_alloc&) {
      writeToStream(err_, outOfMemoryLine());
    }
    return result ? kExitFailure : kExitNormal;
  }
  int end(int exitCode) noexcept override { return exitCode; }
  int fail(const Failure& failure) override {
    writeToStream(err_, failureLine(file_, failure.message, failure.kind, failure.location));
    return kExitFailure;
  }
  int runOutOfMemory() noexcept override {
    writeToStream(err_, outOfMemoryLine());
    return kExitFailure;
  }
  int failAfterChange(const FailureAfterChange& failure) override {
    writeToStream(out_, failure.report);
    const std::string message = failure.done + ", but " + failure.failure.message() +
                                " came after: whether the change is on the disk is uncertain";
    writeToStream(err_, failureLine(file_, message, ioCodeKind(failure.failure.code()),
                                    failure.failure.location()));
    return kExitFailure;
  }

  std::string output;

 private:
  std::string_view file_;
  OutputRole role_;
  std::FILE* out_;
  std::FILE* err_;
};

}  // namespace

void interruptRun(RunConsole& console) {
  if (console.isShown()) console.hideCaret();
  throw RunEnd{kExitInterrupt};
}

int endRun(RunConsole& console, int exitCode) noexcept {
  if (console.isShown()) {
    std::array<char, 160> inactive;
    const std::string_view title = console.title();
    std::snprintf(inactive.data(), inactive.size(), "(Inactive %.*s)",
                  static_cast<int>(title.size()), title.data());
    console.setTitle(inactive.data());
    console.switchInterruptKeysOff();
    console.serveUntilClosed();
  }
  return exitCode;
}

int runMenuToEnd(RunConsole& console, std::string_view file,
                 const std::function<void(FinalLines& lines)>& work) noexcept {
  MenuMode mode(console, file);
  setOutOfMemoryReportFor(file, FailureForm::Report, &mode.lines);
  const int exitCode = runToEnd(mode, [&] { work(mode.lines); });
  setOutOfMemoryReportFor(file, FailureForm::Report, nullptr);
  // After the terminal is given back, so that nothing wipes them.
  writeAll(STDERR_FILENO, mode.lines.text());
  return exitCode;
}

int runCommandToEnd(std::string_view file, OutputRole role, std::FILE* out, std::FILE* err,
                    const std::function<std::string()>& work) noexcept {
  const SignalsHeldToTheEnd held;
  CommandMode mode(file, role, out, err);
  setOutOfMemoryReportFor(file, FailureForm::Line, nullptr);
  return runToEnd(mode, [&] { mode.output = work(); });
}

}  // namespace quimbrel
