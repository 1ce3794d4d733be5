// Output of the commands that run without a terminal (--show, --clean):
// results on standard output, failures on standard error, as text that
// cannot drive a terminal.
#pragma once

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "run_control/io_failure.h"

namespace quimbrel {

// The failure report's three lines, as the menu gives them before its
// console comes up, with the program's file name made visible (a name
// given to a copy of the program may hold any byte).
std::string commandFailureText(const IoFailure& failure);

// The same report for running out of memory; made in advance, so that it
// can be written when no memory is left.
std::string commandOutOfMemoryText();

// Writes all of `text` and flushes. A failure is said on `err`
// ("quimbrel-clean: write error: <reason>") and gives false.
bool writeResult(std::FILE* out, std::FILE* err, std::string_view text);

// Writes all of `text` to `err` and flushes; nothing more can be done if
// that fails.
void writeReport(std::FILE* err, std::string_view text);

// Raised by a command's work to stop with `text` on standard error and
// exit code 1, as for a failure: a refusal that needs no report.
struct CommandRefusal {
  std::string text;
};

// Runs the work of a command without a console: the text it returns goes
// to `out` (exit code 0, or 1 when it cannot be written). An IoFailure's
// report, the out-of-memory report or a CommandRefusal's text goes to
// `err` instead, with exit code 1.
int runCommand(std::FILE* out, std::FILE* err, const std::function<std::string()>& work);

// While one lives, the interrupt, the close and the stop signals (SIGINT,
// SIGQUIT, SIGTERM, SIGHUP, the other signals that would end the process
// without a core dump, and SIGTSTP: addRunEndingSignals) are held, so that
// saves begun from a command run to their end together; a signal that
// came meanwhile acts when it is gone. The menu holds them through its
// console instead.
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
