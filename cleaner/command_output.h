// Output of the commands that run without a terminal (--show, --clean):
// results on standard output, failures on standard error, as text that
// cannot drive a terminal.
#pragma once

#include <cstdio>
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

}  // namespace quimbrel
