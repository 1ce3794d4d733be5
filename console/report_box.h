// The layout of the failure report's box: a frame with the caption in its
// top edge, an error mark beside the report's lines, and one OK button.
// A line too long for the box wraps inside it, at a blank where it can,
// as long as the whole box then fits; where it does not, lines are cut at
// the frame, and the box gives up blank rows first, then the frame and the
// report's first lines; the message and the OK button stay.
// Allocates nothing.
#pragma once

#include <array>
#include <string_view>

namespace quimbrel {

struct ReportBox {
  enum class Row { TopEdge, Blank, Line1, Line2, Line3, OkButton, BottomEdge };
  // A wrapped box fits in the area, which is never taller than the grid.
  static constexpr int kMostRows = 25;
  static constexpr std::string_view kMark = "(X)";
  static constexpr std::string_view kOkButton = "[  OK  ]";

  std::array<Row, kMostRows> rows;
  // For the rows of the report's lines: the part of the line the row shows.
  std::array<std::string_view, kMostRows> texts;
  int rowCount = 0;
  // Top left corner and width, in cells of the area the box is placed in.
  int left = 0;
  int top = 0;
  int width = 0;
  // The report's three lines, without their line feeds.
  std::array<std::string_view, 3> reportLines;
};

// Places the box for `text` (three lines, each ending in a line feed) in
// the middle of an area of `columns` x `rows` cells.
ReportBox layOutReportBox(std::string_view caption, std::string_view text, int areaColumns,
                          int areaRows);

// Column, within the box, where a row's content starts: the report's lines
// stand right of the mark.
inline constexpr int kReportTextColumn = 8;  // frame, 2 blanks, mark, 2 blanks
inline constexpr int kMarkColumn = 3;

}  // namespace quimbrel
