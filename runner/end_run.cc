#include "runner/end_run.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <optional>

#include "run_control/failure_locations.h"
#include "run_control/held_signals.h"
#include "run_control/own_executable.h"
#include "run_control/write_all.h"
#include "runner/failure_line.h"
#include "runner/failure_report.h"
#include "runner/out_of_memory.h"

namespace quimbrel {
namespace {

// A failure as the ends tell it.
struct Failure {
  std::string_view className;  // the report's first line names it
  std::string_view message;    // the report's, by the table of messages
  std::string words;           // the line's plain words
  std::string kind;            // the line's parentheses name it
  std::optional<int16_t> code;
  FailureLocation location;
  bool fileChanged = false;
};

// An IoFailure as the ends tell it.
Failure toldFailure(const IoFailure& io, bool fileChanged) {
  const int16_t code = io.code();
  return {"EInOutError", io.message(), plainFailureMessage(code), ioCodeKind(code), code,
          io.location(), fileChanged};
}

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
      return mode.fail(toldFailure(failure, failure.fileChanged()));
    } catch (const FailureAfterChange& failure) {
      return mode.failAfterChange(failure);
    } catch (const CommandRefusal& refusal) {
      // Only a command refuses, and its line names no class: the name is
      // for a report, should the menu ever meet one.
      return mode.fail({"ECommandRefused", refusal.message, refusal.message,
                        std::string(kRefusedKind), std::nullopt, refusal.location});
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
    const std::string line = failureLine(file_, failure.words, failure.kind, failure.location);
    return reportFailure(console_, report, line, lines);
  }
  int runOutOfMemory() noexcept override {
    return reportFailure(console_, outOfMemoryReport(), outOfMemoryLine(), lines);
  }
  // The menu's saves raise the failure itself, which its report tells.
  int failAfterChange(const FailureAfterChange& failure) override {
    return fail(toldFailure(failure.failure, true));
  }

  LinesAfterRun lines;

 private:
  RunConsole& console_;
  std::string_view file_;
};

// A command: its output and its one line.
class CommandMode final : public RunMode {
 public:
  CommandMode(std::string_view file, OutputRole role, std::FILE* out, std::FILE* err,
              const FailureOutput& failureOutput)
      : file_(file), role_(role), out_(out), err_(err), failureOutput_(failureOutput) {}

  int finish() noexcept override {
    if (writeOut(output)) return kExitNormal;
    const int error = errno;
    const bool result = role_ == OutputRole::Result;
    try {
      const std::string message =
          std::string(result ? "Standard output failed: "
                             : "Done, but its report to standard output failed: ") +
          std::strerror(error);
      writeToStream(err_, failureLine(file_, message, kWriteErrorKind,
                                      locationOf(result ? ScriptCheck::ResultWrite
                                                        : ScriptCheck::ConfirmationWrite)));
    } catch (const std::bad_alloc&) {
      writeToStream(err_, outOfMemoryLine());
    }
    return result ? kExitFailure : kExitNormal;
  }
  int end(int exitCode) noexcept override { return exitCode; }
  int fail(const Failure& failure) override {
    writeToStream(err_, failureLine(file_, failure.words, failure.kind, failure.location));
    if (failureOutput_) {
      writeOut(failureOutput_(
          {failure.words, failure.kind, failure.code, failure.location, failure.fileChanged}));
    }
    return kExitFailure;
  }
  int runOutOfMemory() noexcept override {
    writeToStream(err_, outOfMemoryLine());
    writeOut(outOfMemoryOutput);
    return kExitFailure;
  }
  int failAfterChange(const FailureAfterChange& failure) override {
    Failure told = toldFailure(failure.failure, true);
    told.words = failure.done + ", but " + told.words +
                 " came after: whether the change is on the disk is uncertain";
    if (!failureOutput_) writeOut(failure.report);
    return fail(told);
  }

  // Made before the work begins, so that telling it takes no memory.
  void prepareOutOfMemoryOutput() {
    if (!failureOutput_) return;
    outOfMemoryOutput = failureOutput_(
        {kOutOfMemoryMessage, kOutOfMemoryKind, std::nullopt, kOutOfMemoryLocation, false});
  }

  std::string output;
  std::string outOfMemoryOutput;

 private:
  // A reader that has gone ends the run here.
  bool writeOut(std::string_view text) noexcept {
    if (writeToStream(out_, text)) return true;
    if (errno == EPIPE) endByBrokenPipe();
    return false;
  }

  std::string_view file_;
  OutputRole role_;
  std::FILE* out_;
  std::FILE* err_;
  const FailureOutput& failureOutput_;
};

}  // namespace

int runMenuToEnd(RunConsole& console, std::string_view file,
                 const std::function<void(LinesAfterRun& lines)>& work) noexcept {
  MenuMode mode(console, file);
  setOutOfMemoryReportFor(file, FailureForm::Report, &mode.lines);
  const int exitCode = runToEnd(mode, [&] { work(mode.lines); });
  setOutOfMemoryReportFor(file, FailureForm::Report, nullptr);
  // After the terminal is given back, so that nothing wipes them.
  writeAll(STDERR_FILENO, mode.lines.text());
  return exitCode;
}

int runCommandToEnd(std::string_view file, OutputRole role, std::FILE* out, std::FILE* err,
                    const std::function<std::string()>& work,
                    const FailureOutput& failureOutput) noexcept {
  const SignalsHeldToTheEnd held;
  CommandMode mode(file, role, out, err, failureOutput);
  setOutOfMemoryReportFor(file, FailureForm::Line, nullptr);
  return runToEnd(mode, [&] {
    mode.prepareOutOfMemoryOutput();
    mode.output = work();
  });
}

}  // namespace quimbrel
