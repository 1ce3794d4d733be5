// The console on the terminal of standard input and output. It comes up in
// full-screen mode (alternate screen, raw input, no echo) at the first text
// written or the first key awaited, shows the 80 x 25 grid at the
// terminal's top left, and gives the terminal back exactly as it was.
//
// A terminal smaller than the grid shows the part that holds the cursor's
// cell, as near the grid's top left as it can. Keys are taken in only while
// waitKey runs and after each text written; so is the interrupt: Ctrl+C,
// Ctrl+\, SIGINT and SIGQUIT interrupt, SIGHUP and SIGTERM close the
// console. Both end the run through interruptRun.
#pragma once

#include <array>
#include <deque>
#include <memory>
#include <string>

#include "console/key_decoder.h"
#include "console/text_console.h"
#include "run_control/end_run.h"

namespace quimbrel {

class TerminalConsole final : public TextConsole, public RunConsole {
 public:
  // Prepares the console without touching the terminal: its title is the
  // program's own path, and the interrupt signals are held from now on.
  TerminalConsole();
  ~TerminalConsole() override;

  void moveCursor(int16_t column, int16_t row) override;
  int16_t writeText(std::string_view text) override;
  char waitKey() override;
  [[noreturn]] void closeConsole() override;

  bool isShown() const override { return state_ == State::Shown; }
  void hideCaret() override;
  void remove() override;

 private:
  enum class State { Prepared, Shown, Unavailable, Removed };
  struct Curses;

  bool comeUp();
  void putCell(int row, int column);
  void present();
  void repaintAll();
  void takeIn(bool wait);
  void accept(char typed);
  [[noreturn]] void closedByUser();

  State state_ = State::Prepared;
  std::unique_ptr<Curses> curses_;
  std::array<std::array<char, kGridColumns>, kGridRows> grid_;
  int column_ = 1;
  int row_ = 1;
  std::deque<char> typeAhead_;
  KeyDecoder decoder_;
  std::string title_;
  bool caretShown_ = false;
  bool caretShapeSet_ = false;
};

}  // namespace quimbrel
