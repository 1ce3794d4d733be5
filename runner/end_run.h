// How a run ends, in every mode: the one place that decides it. The menu
// runs through runMenuToEnd, --show, --clean and --undo through
// runCommandToEnd; both go through one runner, which catches every end the
// work raises and tells it as the mode tells its ends.
//
//   End                         Menu                       --show, --clean, --undo
//   the work is done            9 or ESC: the console is   the output on standard
//                               removed; exit code 0       output; exit code 0
//                                                          (OutputRole says what a
//                                                          failed write does)
//   a failure: IoFailure,       the report (failure_       one line on standard
//   running out of memory, a    report.h): on standard     error (failure_line.h);
//   command's refusal           error before the console   exit code 1
//                               is up, else in a box over
//                               it, then the inactive
//                               console; exit code 1
//   the interrupt: Ctrl+C,      the console turns          the signal acts once a
//   Ctrl+\, SIGINT, SIGQUIT     inactive until the user    save and the lines that
//                               closes it; exit code 255   tell of it are written
//   the user closing the        the console is gone at     as the interrupt
//   terminal: SIGHUP, SIGTERM   once; exit code 255
//   and the like
//   a crash: SIGSEGV, SIGABRT   the terminal given back, a line that names the
//   and the like                signal, then the signal ends the process
//                               (run_control/held_signals.h,
//                               run_control/terminal_rescue.h)
//   no memory even for the      the terminal given back, the report on standard
//   runtime's std::bad_alloc    error; exit code 1 (out_of_memory.h)
//
// The menu's work returns at 9 or ESC, the console removed (closeConsole);
// every other end is raised: RunEnd at the interrupt and at the user's
// closing of the console (run_control/run_console.h), IoFailure or
// std::bad_alloc at a failure, and a command's failures of its own
// (script_commands/command_failures.h). No save can be under way when the
// console raises (it does so only at its moments of taking in input).
// Before the console is up, an interrupt or a hang-up ends the process at
// once with exit code 255 (run_control/held_signals.h). After the console
// is gone, the lines the run left (lines_after_run.h) go to standard error.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "run_control/run_console.h"
#include "runner/lines_after_run.h"
#include "script_commands/command_failures.h"
#include "script_commands/command_output.h"

namespace quimbrel {

// Runs the menu's `work` on `console` and ends the run as above: RunEnd
// with its exit code, IoFailure and std::bad_alloc through their report,
// each failure's line naming `file` (the data file as the user named it,
// made visible). Work that returns (the menu after 9 or ESC) ends with the
// console removed and exit code 0. Then writes the lines the work left in
// its LinesAfterRun, and those of a report shown in a box. Returns the
// exit code for the process.
int runMenuToEnd(RunConsole& console, std::string_view file,
                 const std::function<void(LinesAfterRun& lines)>& work) noexcept;

// What a failure writes to standard output besides its line on standard
// error (a JSON object), or "".
using FailureOutput = std::function<std::string(const CommandFailure& failure)>;

// Runs a command's `work` without a console and ends the run as above: the
// text it returns goes to `out` (exit code 0, or as `role` says when it
// cannot be written); an IoFailure, running out of memory or a
// CommandRefusal writes its one line naming `file` to `err` instead, and
// what `failureOutput` makes of it to `out`, with exit code 1. A
// FailureAfterChange writes its report to `out` (or what `failureOutput`
// makes of it, saying the file changed), then its line ("Cleaned, but I/O
// error 1005 came after: whether the change is on the disk is uncertain"),
// exit code 1. Where `out` fails because its reader has gone (EPIPE), the
// process ends at once and without a word, killed by SIGPIPE, as
// coreutils' programs end. Signals held by a SignalsHeldWhileSaving within
// the work act only once that text or line is written
// (run_control/held_signals.h).
int runCommandToEnd(std::string_view file, OutputRole role, std::FILE* out, std::FILE* err,
                    const std::function<std::string()>& work,
                    const FailureOutput& failureOutput = {}) noexcept;

}  // namespace quimbrel
