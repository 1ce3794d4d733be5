// The console: the 80 x 25 grid the menu writes into, the type-ahead, and
// what typed keys do in each of its modes. It shows itself on a screen
// (console_screen.h) and takes its keys from a key source (key_source.h),
// both given to it, so that its modes can be tried without a terminal.
//
// It comes up at the first text written or the first key awaited. Keys are
// taken in only while waitKey runs and after each text written; so are
// the held signals (run_control/held_signals.h). In the menu, Ctrl+C, Ctrl+\, SIGINT
// and SIGQUIT interrupt; the hang-up (the terminal closed, SIGHUP, SIGTERM
// and the other signals that would end the process) removes the console
// at once. Both raise RunEnd{kExitInterrupt}. A report box waits for Enter,
// Space or Esc; the inactive console for Ctrl+D, which quits it. A resize
// or a continue after a stop repaints in every mode.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "console/console_screen.h"
#include "console/grid.h"
#include "console/key_source.h"
#include "console/text_console.h"
#include "console/type_ahead.h"
#include "run_control/run_console.h"

namespace quimbrel {

class Console : public TextConsole, public RunConsole {
 public:
  // Keeps both; touches neither.
  Console(ConsoleScreen& screen, KeySource& keys);
  // Removes the console if it is still shown.
  ~Console() override;

  // The title, and the room for taking in keys. Call once, before the
  // first text is written.
  void prepare(std::string_view title);

  void moveCursor(int16_t column, int16_t row) override;
  int16_t writeText(std::string_view text) override;
  void showWritten() override { showFrame(); }
  char waitKey() override;
  void closeConsole() override;

  bool isShown() const override { return state_ == State::Shown; }
  void hideCaret() override;
  std::string_view title() const override { return {title_.data(), titleLength_}; }
  void setTitle(std::string_view title) override;
  bool showReport(std::string_view caption, std::string_view text) override;
  void switchInterruptKeysOff() override { interruptKeysOn_ = false; }
  void serveUntilClosed() override;
  void remove() override;

 private:
  enum class State { Prepared, Shown, Unavailable, Removed };
  // Menu: keys go to the type-ahead. Report: keys may dismiss the box.
  // Inactive: nothing but Ctrl+D, which quits.
  enum class Mode { Menu, Report, Inactive };
  static constexpr std::size_t kMostTypedPerStep = 512;

  bool ensureShown();
  void showFrame();
  void repaint();
  bool hasWhatItWaitsFor() const;
  void handleInput(bool wait);
  void actOnTyped();
  void actOn(char typed);
  void hangUp();

  ConsoleScreen& screen_;
  KeySource& keys_;
  State state_ = State::Prepared;
  Mode mode_ = Mode::Menu;
  Grid grid_;
  TypeAhead typeAhead_;
  std::vector<char> typed_;     // reserved up front: taking in keys allocates nothing
  std::size_t typedTaken_ = 0;  // the characters of typed_ acted on so far

  std::array<char, kTitleCapacity> title_;
  std::size_t titleLength_ = 0;
  bool interruptKeysOn_ = true;
  bool caretShown_ = false;
  bool dismissed_ = false;  // the report box
  bool quit_ = false;       // the inactive console
  bool hungUp_ = false;
  std::string_view reportCaption_;
  std::string_view reportText_;
};

}  // namespace quimbrel
