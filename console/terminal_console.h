// The console on the terminal of standard input and output. It comes up in
// full-screen mode (alternate screen, raw input, no echo) at the first text
// written or the first key awaited, shows the 80 x 25 grid at the
// terminal's top left, and gives the terminal back exactly as it was.
//
// A terminal smaller than the grid shows the part that holds the cursor's
// cell, as near the grid's top left as it can. Keys are taken in only while
// waitKey runs and after each text written; so is the interrupt: Ctrl+C,
// Ctrl+\, SIGINT and SIGQUIT interrupt, SIGHUP, SIGTERM and the other
// signals that would end the process close the console (held_signals.h).
// The interrupt and the closing raise RunEnd{kExitInterrupt}. Once the run
// is over, Ctrl+D closes the inactive console too. After a stop, the
// console sets its terminal modes again and repaints; a crash gives the
// terminal back from the signal handler (terminal_rescue.h), and the
// destructor gives it back on every other path.
#pragma once

#include <termios.h>

#include <array>
#include <string>
#include <vector>

#include "console/grid.h"
#include "console/key_intake.h"
#include "console/text_console.h"
#include "console/type_ahead.h"
#include "run_control/end_run.h"

namespace quimbrel {

class TerminalConsole final : public TextConsole, public RunConsole {
 public:
  // Allocates nothing and touches nothing.
  TerminalConsole();
  ~TerminalConsole() override;

  // Prepares the console without touching the terminal: its title is the
  // program's own path, and the signals are handled from now on; they are
  // held once the console comes up. Call once, before the first text is
  // written.
  void prepare();

  void moveCursor(int16_t column, int16_t row) override;
  int16_t writeText(std::string_view text) override;
  void showWritten() override { present(); }
  char waitKey() override;
  [[noreturn]] void closeConsole() override;

  bool isShown() const override { return state_ == State::Shown; }
  void hideCaret() override;
  std::string_view title() const override { return {titleText_.data(), titleLength_}; }
  void setTitle(std::string_view title) override;
  bool showReport(std::string_view caption, std::string_view text) override;
  void switchInterruptKeysOff() override { interruptKeysOn_ = false; }
  void serveUntilClosed() override;
  void remove() override;

 private:
  enum class State { Prepared, Shown, Unavailable, Removed };
  // What typed keys do: go to the type-ahead, dismiss the report, or
  // nothing but Ctrl+D closing the inactive console.
  enum class Mode { Menu, Report, Inactive };
  struct Curses;
  static Curses& curses();
  static constexpr std::size_t kTitleCapacity = 127;
  static constexpr std::size_t kMostTypedPerRead = 512;

  bool comeUp();
  void putCell(int row, int column);
  void putGrid();
  void putReportBox();
  void putInactiveNotice();
  void armRescue(const termios& usersModes);
  void present();
  void repaintAll();
  void sendTitle(bool saveUsersTitle = false);
  bool satisfied() const;
  void takeIn(bool wait);
  void accept(char typed);
  void acceptTyped();
  void closedByUser();

  State state_ = State::Prepared;
  Mode mode_ = Mode::Menu;
  Curses* curses_;
  Grid grid_;

  TypeAhead typeAhead_;
  KeyIntake intake_;
  std::vector<char> typed_;     // reserved up front: taking in keys allocates nothing
  std::size_t typedTaken_ = 0;  // the characters of typed_ acted on so far

  std::array<char, kTitleCapacity> titleText_;
  std::size_t titleLength_ = 0;
  bool interruptKeysOn_ = true;
  bool caretShown_ = false;
  // Set only where the terminal can change it back.
  enum class CaretShape { NotAsked, TerminalsOwn, Set } caretShape_ = CaretShape::NotAsked;
  bool dismissed_ = false;
  bool closed_ = false;
  std::string_view reportCaption_;
  std::string_view reportText_;
};

}  // namespace quimbrel
