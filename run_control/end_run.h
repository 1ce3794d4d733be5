// How a run ends: the one place that decides it. Exit codes: 0 after 9 or
// ESC, 1 after a failure report, 255 after the interrupt or the user's
// closing of the console.
//
// Every end travels up to runToEnd, which the program's entry calls: the
// normal end and the interrupt as RunEnd, a failure as IoFailure or
// std::bad_alloc. Nothing else catches them, and no save can be under way
// when they are raised (the console raises them only at its moments of
// taking in input). runToEnd then shows the report for a failure and
// calls endRun, which serves the inactive console in its own loop.
#pragma once

#include <functional>
#include <string_view>

namespace quimbrel {

inline constexpr int kExitNormal = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitInterrupt = 255;

// What the report and the end of a run need of the console. None of these
// allocate memory, so that running out of it can still be reported.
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

// The end of the run's work, raised where it is met: by closeConsole
// (kExitNormal), at the interrupt and at the user's closing of the console
// (kExitInterrupt).
struct RunEnd {
  int exitCode;
};

// The interrupt: hides the caret if it shows, then raises
// RunEnd{kExitInterrupt}.
[[noreturn]] void interruptRun(RunConsole& console);

// The end sequence, with the exit code fixed: if the console is still
// shown, it turns inactive (title "(Inactive <title>)", interrupt keys
// off) and is served until the user closes it. Returns `exitCode`.
int endRun(RunConsole& console, int exitCode) noexcept;

// A line for standard error at the end of the run, written by runToEnd
// after the terminal has been given back, so that it neither disturbs the
// screen nor is wiped by it: what the user should know that the screen
// does not say. Kept in a buffer of its own (at most 1023 bytes a line, the
// rest cut), so that writing it needs no memory; a later call replaces
// every line before. A line feed is added.
void setEndNotice(std::string_view line) noexcept;

// The same, but after the lines already there, as long as the buffer (four
// lines of the longest) has room; a line feed that ends `line` is not
// doubled.
void addEndNotice(std::string_view line) noexcept;

// Writes the end notice to standard error, allocating nothing, and clears
// it. runToEnd calls it last; so does the last resort of running out of
// memory.
void writeEndNotice() noexcept;

// Runs the run's work, which ends only by raising, and ends the run:
// RunEnd with its exit code, IoFailure and std::bad_alloc through their
// report (failure_report.h); then writes the end notice, if any. Returns
// the exit code for the process.
int runToEnd(RunConsole& console, const std::function<void()>& work) noexcept;

}  // namespace quimbrel
