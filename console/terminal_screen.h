// The console's screen on the terminal of standard input and output,
// through curses: full-screen mode (alternate screen, raw input, no echo)
// from takeTerminal on, the 80 x 25 grid at the terminal's top left, and
// the terminal given back exactly as it was. The only owner of curses'
// screen; screen_painting.h paints into its windows.
//
// A terminal smaller than the grid shows the part that holds the cursor's
// cell. The terminal's title shows the console's, where the terminal
// takes title sequences; the user's own comes back at the end. While the
// terminal is taken, a crash gives it back (run_control/terminal_rescue.h).
#pragma once

#include <array>
#include <string_view>

#include "console/console_screen.h"

// curses's own types, named here so that the console's users need not see curses.
struct screen;
struct _win_st;

namespace quimbrel {

class TerminalScreen final : public ConsoleScreen {
 public:
  bool takeTerminal(std::string_view title) override;
  void giveTerminalBack() override;
  void setTitle(std::string_view title) override;
  void drawCell(const Grid& grid, int column, int row) override;
  void drawGrid(const Grid& grid) override;
  void drawReportBox(const Grid& grid, std::string_view caption, std::string_view text) override;
  void clearAll() override;
  void showFrame(const Grid& grid, std::string_view noticeTitle,
                 std::string_view noticeHint) override;
  void showCaret() override;
  void hideCaret() override;
  void takeModesBack() override;
  void followSize() override;

 private:
  // Set only where the terminal can change it back.
  enum class CaretShape { NotAsked, TerminalsOwn, Set };

  bool startCurses();
  void stopCurses();
  void sendTitle(std::string_view title, bool saveUsersTitle);

  screen* screen_ = nullptr;
  _win_st* pad_ = nullptr;  // the grid's cells
  bool showsTitles_ = false;
  bool caretShown_ = false;
  CaretShape caretShape_ = CaretShape::NotAsked;
};

}  // namespace quimbrel
