#include "console/report_box.h"

#include <algorithm>

namespace quimbrel {

ReportBox layOutReportBox(std::string_view caption, std::string_view text, int areaColumns,
                          int areaRows) {
  ReportBox box;
  for (auto& line : box.reportLines) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
  }

  // In the order they give way when rows run short: first the blanks, the
  // bottom edge, the first two lines, then the caption's edge, then the
  // message; the OK button never.
  using Row = ReportBox::Row;
  constexpr std::array<Row, ReportBox::kMostRows> kFull = {
      Row::TopEdge, Row::Blank, Row::Line1,    Row::Line2,
      Row::Line3,   Row::Blank, Row::OkButton, Row::BottomEdge};
  constexpr std::array<int, ReportBox::kMostRows> kKeep = {5, 0, 3, 4, 6, 1, 7, 2};
  const int fitting = std::clamp(areaRows, 1, ReportBox::kMostRows);
  for (int i = 0; i < ReportBox::kMostRows; ++i) {
    // Kept when fewer than `fitting` rows outrank it.
    const int outranking = static_cast<int>(
        std::count_if(kKeep.begin(), kKeep.end(), [&](int k) { return k > kKeep[i]; }));
    if (outranking < fitting) box.rows[box.rowCount++] = kFull[i];
  }

  std::size_t widest = caption.size() + 4;
  for (std::string_view line : box.reportLines)
    widest = std::max(widest, line.size() + kReportTextColumn + 2);
  widest = std::max(widest, ReportBox::kOkButton.size() + 4);
  box.width = std::min(static_cast<int>(widest), std::max(areaColumns, 1));
  box.left = std::max(0, (areaColumns - box.width) / 2);
  box.top = std::max(0, (areaRows - box.rowCount) / 2);
  return box;
}

}  // namespace quimbrel
