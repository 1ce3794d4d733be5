// Runs a program with no terminal at all, for what a program does when it
// has none.
#pragma once

#include <string>

#include "terminal_harness/terminal_session.h"

namespace terminal_harness {

struct PlainRun {
  ExitStatus status;
  std::string standardOutput;
  std::string standardError;
};

// Runs the program with standard input from /dev/null and standard output
// and standard error into pipes of their own, in a session of its own, so
// it has no controlling terminal. Uses the options' program, arguments,
// working directory, user, group, environment, limits and timeout; the terminal's
// size and captureStandardError do not apply. Waits for the program to end
// and for both pipes to close; after the timeout the program is killed and
// the status is StillRunning.
PlainRun runWithoutTerminal(const SessionOptions& options);

}  // namespace terminal_harness
