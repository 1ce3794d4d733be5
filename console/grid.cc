/*
 * Writes characters at a cursor counted from 1, wrapping at the row's end and scrolling at the
 * bottom.
 */
#include "console/grid.h"

#include <algorithm>

namespace quimbrel {

Grid::Grid() {
  for (auto& row : cells_) row.fill(' ');
}

void Grid::moveCursor(int column, int row) {
  column_ = std::clamp(column, 1, kGridColumns);
  row_ = std::clamp(row, 1, kGridRows);
}

bool Grid::put(char c) {
  cells_[row_ - 1][column_ - 1] = c;
  if (++column_ <= kGridColumns) return false;
  column_ = 1;
  if (++row_ <= kGridRows) return false;
  // The cursor stays on the last row, blanked below for the next character.
  row_ = kGridRows;
  std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
  cells_.back().fill(' ');
  return true;
}

}  // namespace quimbrel
