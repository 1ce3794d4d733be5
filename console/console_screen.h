// What the console shows its grid on: the terminal's screen
// (terminal_screen.h) or, in the console's tests, a fake one. Drawing goes
// into the next frame, and showFrame puts that frame on the screen. Once
// the terminal is taken, nothing here allocates, so that running out of
// memory can still be reported on the screen.
#pragma once

#include <cstddef>
#include <string_view>

#include "console/grid.h"

namespace quimbrel {

// The most bytes of a title that the console keeps and the screen sends.
inline constexpr std::size_t kTitleCapacity = 127;

class ConsoleScreen {
 public:
  virtual ~ConsoleScreen() = default;

  // Takes the terminal for the console: full-screen mode, raw keys without
  // echo, the caret hidden, `title` in the terminal's title. False where
  // standard input and output are no terminal that can place the cursor;
  // throws std::bad_alloc where the memory for the screen cannot be had.
  virtual bool takeTerminal(std::string_view title) = 0;

  // Gives the terminal back exactly as the user had it.
  virtual void giveTerminalBack() = 0;

  virtual void setTitle(std::string_view title) = 0;

  // The cell of `grid` at `column`, `row` (from 1), or every cell.
  virtual void drawCell(const Grid& grid, int column, int row) = 0;
  virtual void drawGrid(const Grid& grid) = 0;

  // The report box over the part of `grid` in view; drawGrid takes it
  // away again.
  virtual void drawReportBox(const Grid& grid, std::string_view caption, std::string_view text) = 0;

  // The next frame starts from a blank screen and draws every cell, as
  // after a resize or a stop, when the terminal may show anything.
  virtual void clearAll() = 0;

  // Puts the frame on the screen: the part of `grid` that holds its cursor,
  // as near the grid's top left as it can. Where `noticeTitle` is not
  // empty, one row below the grid, or the terminal's last row, shows it
  // with `noticeHint` behind it.
  virtual void showFrame(const Grid& grid, std::string_view noticeTitle,
                         std::string_view noticeHint) = 0;

  // The caret at the grid's cursor; its shape is set at its first showing.
  virtual void showCaret() = 0;
  virtual void hideCaret() = 0;

  // Whoever stopped the program may have changed the terminal's modes:
  // the console's are set again.
  virtual void takeModesBack() = 0;

  // The terminal changed size: the screen takes the size it has now.
  virtual void followSize() = 0;
};

}  // namespace quimbrel
