/*
 * Keeps the expected screen as 25 strings of 80 characters and renders any terminal size from
 * them. The constructor draws the menu, command writes over it, and view cuts out a window without
 * changing the grid. Positions passed to write count from 1, while the window and its loops count
 * from 0.
 */
#include "test_support/grid_model.h"

#include <algorithm>

#include "test_support/fixed_texts.h"

namespace quimbrel_testing {
namespace {

// Returns the 0-based first row or column in view for a cursor counted from 1. Cursor 20 with 10
// visible gives 10, so rows 11 to 20 show and the cursor is in the last.
int firstInView(int cursor, int visible) {
  return cursor <= visible ? 0 : cursor - visible;
}

}  // namespace

GridModel::GridModel() {
  rows_.fill(std::string(kGridColumns, ' '));
  for (const PlacedText& line : kMenuTexts) write(line.column, line.row, line.text);
}

void GridModel::write(int column, int row, std::string_view text) {
  // Swaps equal lengths, so the row stays 80 wide as long as the text ends within it; a longer
  // text would make the row grow.
  rows_[row - 1].replace(column - 1, text.size(), text);
}

void GridModel::command(char key) {
  if (key >= '1' && key <= '4') {
    const int list = key - '0';
    write(8, 8 + list, kCleanTexts[list - 1]);
    write(8, 15 + list, kConfirmTexts[list - 1]);
  } else if (key == '5') {
    for (int list = 1; list <= 4; ++list) write(8, 8 + list, kCleanTexts[list - 1]);
    for (int list = 1; list <= 4; ++list) write(8, 15 + list, kAllListsConfirmTexts[list - 1]);
  }
}

std::string GridModel::block(bool caretShown, std::string_view notice) const {
  return view(kGridColumns, kGridRows, caretShown, notice);
}

std::string GridModel::view(int columns, int rows, bool caretShown, std::string_view notice) const {
  const int top = firstInView(kPromptRow, std::min(rows, kGridRows));
  // Counted in grid rows from 0: a terminal of 30 rows gets the notice at 25, just under the grid,
  // and one of 10 rows, with top 10, at 19.
  const int noticeRow = rows > kGridRows ? kGridRows : top + rows - 1;
  const int left = firstInView(kPromptColumn, std::min(columns, kGridColumns));
  std::string text;
  for (int y = 0; y < rows; ++y) {
    std::string line(static_cast<std::size_t>(columns), ' ');
    const int gridRow = top + y;
    if (gridRow < kGridRows) {
      for (int x = 0; x < columns && left + x < kGridColumns; ++x) {
        line[x] = rows_[gridRow][left + x];
      }
    }
    if (gridRow == noticeRow && !notice.empty()) {
      // The notice takes the whole row, cut or padded to the width, so no grid text shows beside
      // it.
      line.assign(notice.substr(0, line.size()));
      line.resize(static_cast<std::size_t>(columns), ' ');
    }
    // Comes after the notice because both can fall on the prompt's row, as with 10 rows, and the
    // caret must stay visible there.
    if (caretShown && gridRow == kPromptRow - 1) line[kPromptColumn - 1 - left] = '^';
    if (y > 0) text += '\n';
    // The bar marks the row's end, so that trailing blanks count in a comparison.
    text += line + '|';
  }
  return text;
}

std::string gridAfter(std::string_view keys, int columns, int rows) {
  GridModel grid;
  for (char key : keys) grid.command(key);
  return grid.view(columns, rows, true);
}

}  // namespace quimbrel_testing
