// The console as the end of a run meets it: what the end needs of it, the
// interrupt, and the end sequence that leaves it inactive. The console
// raises RunEnd from below; the runner (runner/end_run.h) catches it.
#pragma once

#include <string_view>

#include "run_control/exit_codes.h"

namespace quimbrel {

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

// The interrupt: hides the caret if it shows, then raises
// RunEnd{kExitInterrupt}.
[[noreturn]] void interruptRun(RunConsole& console);

// The end sequence, with the exit code fixed: if the console is still
// shown, it turns inactive (title "(Inactive <title>)", interrupt keys
// off) and is served until the user closes it. Returns `exitCode`.
int endRun(RunConsole& console, int exitCode) noexcept;

}  // namespace quimbrel
