// The one end of every run: exit codes 0 (normal end), 1 (after a failure
// report) and 255 (the interrupt).
#pragma once

namespace quimbrel {

inline constexpr int kExitNormal = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitInterrupt = 255;

// What the end of a run needs of the console.
class RunConsole {
 public:
  virtual ~RunConsole() = default;
  // Come up, and neither removed nor closed by the user.
  virtual bool isShown() const = 0;
  virtual void hideCaret() = 0;
  // Gives the terminal back exactly as the user had it.
  virtual void remove() = 0;
};

// The console that endRun and the report act on; none until it is set.
void setRunConsole(RunConsole* console);
RunConsole* runConsole();

// Gives the terminal back if the console is still shown, then ends the
// process with `exitCode`. Only the first call ends the run.
[[noreturn]] void endRun(int exitCode);

// The interrupt: hides the caret, then endRun(255).
[[noreturn]] void interruptRun();

}  // namespace quimbrel
