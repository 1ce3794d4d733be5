/*
 * Runs a command in one or more game directories by changing the process's working directory.
 * runInEachDirectory turns each operand into steps for runInDirectory, whose callback does the
 * moving inside runCommand, so that a failed move is told as that run's own failure. The working
 * directory is shared by the runs and stays changed after each, so later ones go back through
 * StartingDirectory first.
 */
#include "runner/game_directories.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "run_control/failure_locations.h"
#include "run_control/io_failure.h"
#include "runner/end_run.h"
#include "script_commands/command_report.h"
#include "script_commands/shown_path.h"

namespace quimbrel {
namespace {

[[noreturn]] void failToEnter(int error) {
  throw IoFailure(enterFailureCode(error), locationOf(ScriptCheck::EnterDirectory));
}

}  // namespace

std::optional<std::string> operandDirectory(std::string_view operand) {
  constexpr std::string_view kDataFile = "/quimbrel.dat";
  if (operand == kDataFile.substr(1)) return std::nullopt;
  if (operand.ends_with(kDataFile)) {
    // The + 1 keeps the slash: "/quimbrel.dat" (13 bytes) gives "/", not "", which could not be
    // entered.
    return std::string(operand.substr(0, operand.size() - kDataFile.size() + 1));
  }
  return std::string(operand);
}

void enterDirectories(std::span<const std::string> steps) {
  for (const std::string& step : steps) {
    if (::chdir(step.c_str()) != 0) failToEnter(errno);
  }
}

// A failure to open is kept, not thrown: the first run needs no way back, and returnTo raises it
// within each later run.
StartingDirectory::StartingDirectory()
    : fd_(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)), error_(fd_ < 0 ? errno : 0) {}

StartingDirectory::~StartingDirectory() {
  if (fd_ >= 0) ::close(fd_);
}

void StartingDirectory::returnTo() const {
  if (fd_ < 0) failToEnter(error_);
  if (::fchdir(fd_) != 0) failToEnter(errno);
}

int runCommand(const ScriptCommand& command, const ReportOptions& output, std::FILE* out,
               std::FILE* err, const std::function<void()>& enter) {
  FailureOutput failureOutput;
  if (output.format == ListingFormat::Json) {
    failureOutput = [&](const CommandFailure& failure) {
      return failureJson(command, output.file, failure);
    };
  }
  return runCommandToEnd(
      output.shownFile(), command.role, out, err,
      [&] {
        if (enter) enter();
        // From here on the run is in its game directory.
        std::string told = command.work(output);
        // Quiet drops only the text; the work has been done in full.
        return output.quiet ? std::string() : told;
      },
      failureOutput);
}

int runInDirectory(const ScriptCommand& command, std::span<const std::string> steps,
                   const ScriptRun& run, std::FILE* out, std::FILE* err,
                   const StartingDirectory* start) {
  // Named before any directory is entered, so that a failure to enter can name the file too.
  const ReportOptions output{
      .file = joinedPath(steps, command.fileName), .format = run.format, .quiet = run.quiet};
  return runCommand(command, output, out, err, [&] {
    if (start != nullptr) start->returnTo();
    enterDirectories(steps);
  });
}

int runInEachDirectory(const ScriptCommand& command, const ScriptRun& run, std::FILE* out,
                       std::FILE* err) {
  if (run.operands.empty()) return runInDirectory(command, run.entered, run, out, err);
  // Opened before the first run moves away.
  const StartingDirectory start;
  int exitCode = kExitNormal;
  for (std::size_t i = 0; i < run.operands.size(); ++i) {
    std::vector<std::string> steps = run.entered;
    if (std::optional<std::string> directory = operandDirectory(run.operands[i])) {
      steps.push_back(std::move(*directory));
    }
    if (runInDirectory(command, steps, run, out, err, i == 0 ? nullptr : &start) != kExitNormal) {
      // Stays set, whatever later runs return.
      exitCode = kExitFailure;
    }
  }
  return exitCode;
}

}  // namespace quimbrel
