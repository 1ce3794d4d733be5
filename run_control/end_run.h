// The one end of every run. Exit codes: 0 after 9 or ESC, 1 after a
// failure report, 255 after the interrupt.
#pragma once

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

// The console that the report and endRun act on; none until it is set.
void setRunConsole(RunConsole* console);
RunConsole* runConsole();

// A line for standard error at the end of the run, after the terminal has
// been given back, so that it neither disturbs the screen nor is wiped by
// it: what the user should know that the screen does not say. Kept in a
// buffer of its own (at most 255 bytes, the rest cut), so that writing it
// needs no memory; a later call replaces it. A line feed is added.
void setEndNotice(std::string_view line) noexcept;

// Fixes the exit code; if the console is still shown, turns it inactive
// (title "(Inactive <title>)", interrupt keys off) and serves it until the
// user closes it; then writes the end notice, if any, once, and ends the
// process. Only the first call fixes the exit code.
[[noreturn]] void endRun(int exitCode) noexcept;

// The interrupt: hides the caret, then endRun(255).
[[noreturn]] void interruptRun() noexcept;

}  // namespace quimbrel
