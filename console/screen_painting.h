// Puts the console's pictures into curses windows: the grid's cells, the
// report box and the inactive console's notice. Nothing here reaches the
// terminal before the screen's next frame.
#pragma once

#include <curses.h>

#include <string_view>

#include "console/grid.h"

namespace quimbrel {

// The first row or column of the grid in view, from 0, where `visible` of
// them show: the grid's own first one whenever the cursor (from 1) fits,
// otherwise the one that puts the cursor last.
int firstInView(int cursor, int visible);

// The grid's cell at `column`, `row` (from 1), or every cell, into `pad`,
// a window of the grid's size. A byte that is not printable ASCII shows
// as '?'.
void paintCell(WINDOW* pad, const Grid& grid, int column, int row);
void paintGrid(WINDOW* pad, const Grid& grid);

// The report box for `caption` and `text` (report_box.h) over the part of
// the grid in view, which is `visibleColumns` x `visibleRows` cells.
void paintReportBox(WINDOW* pad, const Grid& grid, std::string_view caption, std::string_view text,
                    int visibleColumns, int visibleRows);

// `title` and `hint` behind it in `row` of `window`, the rest of the row
// blank, cut at `width`.
void paintNotice(WINDOW* window, int row, std::string_view title, std::string_view hint, int width);

}  // namespace quimbrel
