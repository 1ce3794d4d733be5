/*
 * Draws the grid, the failure report's box and one-line notices into curses windows. In the pad,
 * the grid's column 1, row 1 is cell 0, 0. paintReportBox() works out from the cursor which part
 * of the pad is in view, has layOutReportBox() place the box there, and paints it row by row
 * through paintEdge() and paintInside(). Nothing here refreshes the terminal; that is left to the
 * caller.
 */
#include "console/screen_painting.h"

#include <algorithm>

#include "console/report_box.h"
#include "run_control/safe_text.h"

namespace quimbrel {
namespace {

// Writes at most `room` bytes and nothing when `room` is zero or less, so callers can pass a plain
// difference that may go negative in a narrow box. The length is always given because a
// string_view need not end in a null character.
void putText(WINDOW* window, int row, int column, std::string_view text, int room) {
  if (room <= 0) return;
  mvwaddnstr(window, row, column, text.data(),
             static_cast<int>(std::min<std::size_t>(text.size(), static_cast<std::size_t>(room))));
}

// The top or bottom edge of the box; the top one carries the caption.
void paintEdge(WINDOW* pad, int y, int x, const ReportBox& box, bool top,
               std::string_view caption) {
  const int inner = box.width - 2;
  mvwaddch(pad, y, x, top ? ACS_ULCORNER : ACS_LLCORNER);
  mvwhline(pad, y, x + 1, ACS_HLINE, inner);
  if (box.width > 1) mvwaddch(pad, y, x + box.width - 1, top ? ACS_URCORNER : ACS_LRCORNER);
  if (!top) return;
  const int captionLength = static_cast<int>(caption.size());
  putText(pad, y, x + 2, " ", inner - 1);
  // The caption may reach column inner - 1, which leaves a cell of the line before the corner: 40
  // characters in a box 45 wide.
  putText(pad, y, x + 3, caption, inner - 3);
  putText(pad, y, x + 3 + captionLength, " ", inner - 3 - captionLength);
}

// A row inside the frame: one of the report's lines, the OK button or blank.
void paintInside(WINDOW* pad, int y, int x, const ReportBox& box, int i) {
  const int inner = box.width - 2;
  const ReportBox::Row kind = box.rows[static_cast<std::size_t>(i)];
  mvwaddch(pad, y, x, ACS_VLINE);
  // Blanks out the grid's characters that the pad already holds under the box.
  mvwhline(pad, y, x + 1, ' ', inner);
  if (box.width > 1) mvwaddch(pad, y, x + box.width - 1, ACS_VLINE);
  switch (kind) {
    case ReportBox::Row::Line1:
      // The mark stands beside the report's first row only.
      if (i == 0 || box.rows[static_cast<std::size_t>(i - 1)] != ReportBox::Row::Line1) {
        wattron(pad, A_BOLD);
        putText(pad, y, x + kMarkColumn, ReportBox::kMark, inner - kMarkColumn + 1);
        wattroff(pad, A_BOLD);
      }
      [[fallthrough]];
    case ReportBox::Row::Line2:
    case ReportBox::Row::Line3:
      // Text may run up to the frame: 43 - 8 + 1 = 36 cells in a box 45 wide, one more than the
      // layout wraps to, so only a cut line touches the frame.
      putText(pad, y, x + kReportTextColumn, box.texts[static_cast<std::size_t>(i)],
              inner - kReportTextColumn + 1);
      break;
    case ReportBox::Row::OkButton: {
      const int button = static_cast<int>(ReportBox::kOkButton.size());
      // A box 45 wide puts the 8-character button at column 18; in one 9 wide the half is 0, the
      // frame's own column, so 1 is used.
      const int at = std::max(1, (box.width - button) / 2);
      wattron(pad, A_REVERSE);
      putText(pad, y, x + at, ReportBox::kOkButton, inner - at + 1);
      wattroff(pad, A_REVERSE);
      break;
    }
    default:
      break;
  }
}

}  // namespace

// Takes a cursor counted from 1 and returns an offset counted from 0. With 10 rows visible, cursor
// row 10 gives 0, and row 25 gives 15, which shows rows 16 to 25 with the cursor in the last.
int firstInView(int cursor, int visible) {
  return cursor <= visible ? 0 : cursor - visible;
}

void paintCell(WINDOW* pad, const Grid& grid, int column, int row) {
  // Without the cast, a negative char would be widened into curses' attribute bits.
  mvwaddch(pad, row - 1, column - 1,
           static_cast<unsigned char>(gridCharacter(grid.cell(column, row))));
}

void paintGrid(WINDOW* pad, const Grid& grid) {
  for (int row = 1; row <= kGridRows; ++row) {
    for (int column = 1; column <= kGridColumns; ++column) paintCell(pad, grid, column, row);
  }
}

// The grid's own cells stay as they are under the box and come back when
// it goes.
void paintReportBox(WINDOW* pad, const Grid& grid, std::string_view caption, std::string_view text,
                    int visibleColumns, int visibleRows) {
  // The box is centred in the cells in view, not in the whole grid, so its place in the pad
  // depends on the cursor.
  const int top = firstInView(grid.row(), visibleRows);
  const int left = firstInView(grid.column(), visibleColumns);
  const ReportBox box = layOutReportBox(caption, text, visibleColumns, visibleRows);
  const int x = left + box.left;
  for (int i = 0; i < box.rowCount; ++i) {
    const int y = top + box.top + i;
    const ReportBox::Row kind = box.rows[static_cast<std::size_t>(i)];
    if (kind == ReportBox::Row::TopEdge || kind == ReportBox::Row::BottomEdge) {
      paintEdge(pad, y, x, box, kind == ReportBox::Row::TopEdge, caption);
    } else {
      paintInside(pad, y, x, box, i);
    }
  }
}

void paintNotice(WINDOW* window, int row, std::string_view title, std::string_view hint,
                 int width) {
  const int length = static_cast<int>(title.size());
  // Clearing starts at the window's cursor, hence the move; otherwise the end of a longer earlier
  // notice would stay.
  wmove(window, row, 0);
  wclrtoeol(window);
  putText(window, row, 0, title, width);
  // A title as long as `width` leaves no room, and the hint is dropped.
  putText(window, row, length, hint, width - length);
}

}  // namespace quimbrel
