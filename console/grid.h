// The console's 80 x 25 grid of single-byte characters and its cursor, as
// the menu writes into it; nothing here draws. Columns and rows count
// from 1. The grid starts blank with the cursor at column 1, row 1.
#pragma once

#include <array>
#include <string_view>

#include "console/text_console.h"

namespace quimbrel {

class Grid {
 public:
  Grid();

  // Sets the cursor, each coordinate clamped to the grid.
  void moveCursor(int column, int row);
  int column() const { return column_; }
  int row() const { return row_; }

  // Writes `c` into the cell at the cursor and moves the cursor right; past
  // column 80 to column 1 of the next row, and past row 25 every row moves
  // up by one, row 25 comes in blank and the cursor stays in it. Returns
  // true when the grid scrolled: then every cell may have changed, else
  // only the one written.
  bool put(char c);

  // The cell at `column`, `row` (from 1, inside the grid).
  char cell(int column, int row) const { return cells_[row - 1][column - 1]; }

 private:
  std::array<std::array<char, kGridColumns>, kGridRows> cells_;
  int column_ = 1;
  int row_ = 1;
};

}  // namespace quimbrel
