/*
 * Builds the text of the screen that the program is expected to show. The constructor writes the
 * menu into a grid of blanks, command overwrites rows as the menu keys would, and view cuts out
 * the part that a terminal of a given size shows, adding notice and caret. The grid keeps what
 * earlier commands wrote, so commands must be applied in the order typed.
 */
#include "proof/screen_model.h"

#include <algorithm>

namespace quimbrel_proof {
namespace {

// Column and row count from 1; write turns them into indexes from 0.
struct Line {
  int column;
  int row;
  std::string_view text;
};

constexpr Line kMenu[] = {
    {1, 2, "  With this program you can \"clean\" the High Score Lists Quimbrel 3.1"},
    {1, 3, "  -------------------------------------------------------------------"},
    {8, 5, "  Choose the list you want to clean.."},
    {8, 6, "  Elige la lista que quieres limpiar.."},
    {8, 9, "  1  =  Adding + Sumar + Optellen"},
    {8, 10, "  2  =  Subtracting - Restar - Aftrekken"},
    {8, 11, "  3  =  Multiplying x Multiplicar x Vermenig."},
    {8, 12, "  4  =  Dividing : Dividir : Delen"},
    {8, 13, "  5  =  All Lists Todo Alles "},
    {8, 14, "  9  =  Exit"},
};

// Indexed by list number less one.
constexpr std::string_view kCleanLines[] = {
    "  1  =  Clean + Limpio + Schoon                 ",
    "  2  =  Clean - Limpio - Schoon                 ",
    "  3  =  Clean x Limpio x Schoon                 ",
    "  4  =  Clean : Limpio : Schoon                 ",
};
constexpr std::string_view kConfirmLines[] = {
    "  High Score list of Adding is clean now.     ",
    "  High Score list of Subtracting is clean now.     ",
    "  High Score list of Multiplying is clean now.     ",
    "  High Score list of Dividing is clean now.     ",
};
// Differs from kConfirmLines only in trailing blanks: here every text is padded to 51 columns.
constexpr std::string_view kAllListsConfirmLines[] = {
    "  High Score list of Adding is clean now.          ",
    "  High Score list of Subtracting is clean now.     ",
    "  High Score list of Multiplying is clean now.     ",
    "  High Score list of Dividing is clean now.        ",
};

// Takes a position counted from 1 and returns an index from 0. Cursor 10 with 5 cells visible
// gives 5: cells 5 to 9 show, the cursor's in the last.
int firstInView(int cursor, int visible) {
  return cursor <= visible ? 0 : cursor - visible;
}

}  // namespace

GridModel::GridModel() {
  rows_.fill(std::string(kGridColumns, ' '));
  for (const Line& line : kMenu) write(line.column, line.row, line.text);
}

// The text must fit in its row: replace would lengthen a row that it overruns, and view relies on
// the grid's width.
void GridModel::write(int column, int row, std::string_view text) {
  rows_[row - 1].replace(column - 1, text.size(), text);
}

void GridModel::command(char key) {
  if (key >= '1' && key <= '4') {
    const int list = key - '0';
    // The trailing blanks wipe out the longer menu text beneath. Key 3 rewrites row 11 and reports
    // in row 18.
    write(8, 8 + list, kCleanLines[list - 1]);
    write(8, 15 + list, kConfirmLines[list - 1]);
  } else if (key == '5') {
    for (int list = 1; list <= 4; ++list) write(8, 8 + list, kCleanLines[list - 1]);
    for (int list = 1; list <= 4; ++list) write(8, 15 + list, kAllListsConfirmLines[list - 1]);
  }
}

std::string GridModel::block(bool caretShown, std::string_view notice) const {
  return view(kGridColumns, kGridRows, caretShown, notice);
}

std::string GridModel::view(int columns, int rows, bool caretShown, std::string_view notice) const {
  const int top = firstInView(kPromptRow, std::min(rows, kGridRows));
  // An index from 0, like gridRow: a terminal taller than the grid has the notice directly below
  // it, any other in its last visible row.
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
      line.assign(notice.substr(0, line.size()));
      line.resize(static_cast<std::size_t>(columns), ' ');
    }
    // Drawn after the notice, so the caret wins if both fall on one cell.
    if (caretShown && gridRow == kPromptRow - 1) line[kPromptColumn - 1 - left] = '^';
    if (y > 0) text += '\n';
    // The bar marks the row's end, so that trailing blanks count in a comparison.
    text += line + '|';
  }
  return text;
}

}  // namespace quimbrel_proof
