// Runs a command as a script does, from the moment before its process is
// made until it has ended, for the benchmark's one-shot figures.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/run_failure.h"

namespace quimbrel_bench {

struct Command {
  std::string program;
  std::vector<std::string> arguments;
  std::filesystem::path workingDirectory;
};

// Starts each command in turn, the next once the one before has ended, and
// returns the milliseconds from just before the first one's process was
// made until the last one's end was reaped. Each runs with standard input
// and output on /dev/null, standard error kept for a failure, and the
// environment of the terminal sessions (TERM=xterm-256color,
// PATH=/usr/bin:/bin). Throws RunFailure, with the command and what it
// wrote on standard error, when one does not exit with code 0 within
// `timeout`.
double runInTurn(const std::vector<Command>& commands, std::chrono::milliseconds timeout);

}  // namespace quimbrel_bench
