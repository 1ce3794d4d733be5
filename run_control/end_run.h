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
//                               (held_signals.h, terminal_rescue.h)
//   no memory even for the      the terminal given back, the report on standard
//   runtime's std::bad_alloc    error; exit code 1 (out_of_memory.h)
//
// The menu's work returns at 9 or ESC, the console removed (closeConsole);
// every other end is raised: RunEnd at the interrupt and at the user's
// closing of the console, IoFailure or std::bad_alloc at a failure. No save can be under way when
// the console raises (it does so only at its moments of taking in input). Before the console is up,
// an interrupt or a hang-up ends the process at once with exit code 255 (held_signals.h). After the
// console is gone, the lines the run left (final_lines.h) go to standard error.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "run_control/final_lines.h"
#include "run_control/io_failure.h"

namespace quimbrel {

inline constexpr int kExitNormal = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitInterrupt = 255;

// What the report and the end of a run need of the console. None of these
// allocate memory, so that running out of it can still be reported. The
// program removes the console (closeConsole does, at 9 or ESC); the user
// closes it (closes the terminal, or quits the inactive console).
class RunConsole {
 public:
  virtual ~RunConsole() = default;

  // Come up, and neither removed nor closed by the user.
  virtual bool isShown() const = 0;
  virtual void hideCaret() = 0;

  virtual std::string_view title() const = 0;
  // At most 127 bytes are kept.
  virtual void setTitle(std::string_view title) = 0;

  // Shows `text` in a modal box captioned `caption` over the grid, without
  // writing into the grid, until the user dismisses it. Returns false when
  // the user closed the console instead; it is gone then.
  virtual bool showReport(std::string_view caption, std::string_view text) = 0;

  // From now on the interrupt keys do nothing.
  virtual void switchInterruptKeysOff() = 0;

  // Keeps the console on the screen, repainting it and taking in keys that
  // nothing reads, until the user closes it; then gives the terminal back.
  virtual void serveUntilClosed() = 0;

  // Gives the terminal back exactly as the user had it.
  virtual void remove() = 0;
};

// The end of the menu's work, raised where it is met: at the interrupt
// and at the user's closing of the console (kExitInterrupt).
struct RunEnd {
  int exitCode;
};

// Raised by a command's work to stop with exit code 1, as for a failure,
// when it will not act: one line on standard error with `message` and
// `location`, of the kind "refused".
struct CommandRefusal {
  std::string message;  // "Nothing to undo: there is no backup quimbrel.dat~"
  FailureLocation location;
};

// Raised by a command's work where the data file was changed and a failure
// came after the change (IoFailure::fileChanged: flushing the directory, a
// close): what was done stands and is told, then the failure, whose line
// says that the change was made and what is uncertain; exit code 1.
struct FailureAfterChange {
  std::string report;  // what the work would have returned
  std::string done;    // "Cleaned", "Swapped with its backup quimbrel.dat~"
  IoFailure failure;
};

// The interrupt: hides the caret if it shows, then raises
// RunEnd{kExitInterrupt}.
[[noreturn]] void interruptRun(RunConsole& console);

// The end sequence, with the exit code fixed: if the console is still
// shown, it turns inactive (title "(Inactive <title>)", interrupt keys
// off) and is served until the user closes it. Returns `exitCode`.
int endRun(RunConsole& console, int exitCode) noexcept;

// Runs the menu's `work` on `console` and ends the run as above: RunEnd
// with its exit code, IoFailure and std::bad_alloc through their report,
// each failure's line naming `file` (the data file as the user named it,
// made visible). Work that returns (the menu after 9 or ESC) ends with the
// console removed and exit code 0. Then writes
// the lines the work left in its FinalLines, and those of a report shown
// in a box. Returns the exit code for the process.
int runMenuToEnd(RunConsole& console, std::string_view file,
                 const std::function<void(FinalLines& lines)>& work) noexcept;

// What the text on standard output is to a command.
enum class OutputRole {
  // The command's whole work (--show, a dry run): when it cannot be
  // written, the command has failed, exit code 1.
  Result,
  // Tells of work done on the file (--clean, --undo): when it cannot be
  // written (a full disk, a pipe nobody reads), one line on standard error says
  // so, and the exit code stays 0, so that a script that runs the command
  // again after a failure never repeats the work.
  Confirmation,
};

// A failure of a command's work, for what it writes besides its line.
struct CommandFailure {
  std::string_view message;     // as the line says it, without the line's full stop
  std::string_view kind;        // "I/O code 2", "refused", "out of memory"
  std::optional<int16_t> code;  // an IoFailure's
  FailureLocation location;
  bool fileChanged;  // the failure came after the file was changed
};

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
// exit code 1. Where `out`
// fails because its reader has gone (EPIPE), the process ends at once and
// without a word, killed by SIGPIPE, as coreutils' programs end. Signals
// held by a SignalsHeldWhileSaving within the work act only once that text
// or line is written (held_signals.h).
int runCommandToEnd(std::string_view file, OutputRole role, std::FILE* out, std::FILE* err,
                    const std::function<std::string()>& work,
                    const FailureOutput& failureOutput = {}) noexcept;

}  // namespace quimbrel
