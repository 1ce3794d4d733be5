// Output of the commands that run without a terminal (--show, --clean,
// --undo): results on standard output, failures on standard error, each
// failure one line that names the file (run_control/failure_line.h), as
// text that cannot drive a terminal.
#pragma once

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "run_control/io_failure.h"
#include "score_file/score_file.h"

namespace quimbrel {

enum class ListingFormat { Text, Json };

// How a command run from a script tells what it did: the data file's path
// as the user named it (shown_path.h), which every line names, and the
// form of its result.
struct ScriptOutput {
  std::string file = kScoreFileName;
  ListingFormat format = ListingFormat::Text;
};

// Writes all of `text` and flushes. A failure is said on `err`
// ("quimbrel-clean: write error: <reason>") and gives false.
bool writeResult(std::FILE* out, std::FILE* err, std::string_view text);

// Writes all of `text` to `err` and flushes; nothing more can be done if
// that fails.
void writeReport(std::FILE* err, std::string_view text);

// Raised by a command's work to stop with exit code 1, as for a failure,
// when it will not act: one line on standard error with `message` and
// `location`, of the kind "refused".
struct CommandRefusal {
  std::string message;  // "Nothing to undo: there is no backup quimbrel.dat~"
  FailureLocation location;
};

// What the text on standard output is to the command.
enum class OutputRole {
  // The command's whole work (--show, a dry run): when it cannot be
  // written, the command has failed, exit code 1.
  Result,
  // Tells of work done on the file (--clean, --undo): when it cannot be
  // written (a full disk, a closed pipe), one line on standard error says
  // so, and the exit code stays 0, so that a script that runs the command
  // again after a failure never repeats the work.
  Confirmation,
};

// Runs the work of a command without a console: the text it returns goes
// to `out` (exit code 0, or as `role` says when it cannot be written). An
// IoFailure, running out of memory or a CommandRefusal writes its one line
// to `err` instead (failure_line.h, naming `file`), with exit code 1.
// Signals held by a SignalsHeldWhileSaving within the work act only after
// that text or line is written: a save's confirmation is never lost to a
// signal that came during the save.
int runCommand(std::string_view file, OutputRole role, std::FILE* out, std::FILE* err,
               const std::function<std::string()>& work);

// While one lives, the interrupt, the close and the stop signals (SIGINT,
// SIGQUIT, SIGTERM, SIGHUP, the other signals that would end the process
// without a core dump, and SIGTSTP: addRunEndingSignals) are held, so that
// saves begun from a command run to their end together; a signal that
// came meanwhile acts when it is gone or, inside runCommand, once the
// command's output is written. The menu holds them through its console
// instead.
class SignalsHeldWhileSaving {
 public:
  SignalsHeldWhileSaving();
  ~SignalsHeldWhileSaving();
  SignalsHeldWhileSaving(const SignalsHeldWhileSaving&) = delete;
  SignalsHeldWhileSaving& operator=(const SignalsHeldWhileSaving&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace quimbrel
