#include "console/report_box.h"

#include <algorithm>

namespace quimbrel {
namespace {

using Row = ReportBox::Row;

// The first piece of `line` that fits in `room` columns: up to the last
// blank that fits (the blank itself is dropped), or `room` characters of
// a word longer than that.
std::string_view firstPiece(std::string_view line, std::size_t room) {
  if (line.size() <= room) return line;
  const std::size_t blank = line.substr(0, room + 1).rfind(' ');
  return line.substr(0, blank == std::string_view::npos || blank == 0 ? room : blank);
}

std::string_view rest(std::string_view line, std::string_view piece) {
  line.remove_prefix(piece.size());
  if (line.starts_with(' ')) line.remove_prefix(1);
  return line;
}

int piecesOf(std::string_view line, std::size_t room) {
  int pieces = 1;
  while ((line = rest(line, firstPiece(line, room))).size() > 0) ++pieces;
  return pieces;
}

void add(ReportBox& box, Row kind, std::string_view text = {}) {
  box.texts[static_cast<std::size_t>(box.rowCount)] = text;
  box.rows[static_cast<std::size_t>(box.rowCount++)] = kind;
}

// Every row of the full box, with each line wrapped into `room` columns.
void layOutWrapped(ReportBox& box, std::size_t room) {
  add(box, Row::TopEdge);
  add(box, Row::Blank);
  constexpr std::array<Row, 3> kLines = {Row::Line1, Row::Line2, Row::Line3};
  for (std::size_t i = 0; i < kLines.size(); ++i) {
    std::string_view line = box.reportLines[i];
    do {
      const std::string_view piece = firstPiece(line, room);
      add(box, kLines[i], piece);
      line = rest(line, piece);
    } while (!line.empty());
  }
  add(box, Row::Blank);
  add(box, Row::OkButton);
  add(box, Row::BottomEdge);
}

// The rows that fit in `fitting`, each line whole on one row (cut at the
// frame when drawn).
void layOutCut(ReportBox& box, int fitting) {
  // In the order they give way when rows run short: first the blanks, the
  // bottom edge, the first two lines, then the caption's edge, then the
  // message; the OK button never.
  constexpr std::array<Row, 8> kFull = {Row::TopEdge, Row::Blank, Row::Line1,    Row::Line2,
                                        Row::Line3,   Row::Blank, Row::OkButton, Row::BottomEdge};
  constexpr std::array<int, 8> kKeep = {5, 0, 3, 4, 6, 1, 7, 2};
  for (std::size_t i = 0; i < kFull.size(); ++i) {
    // Kept when fewer than `fitting` rows outrank it.
    const int outranking = static_cast<int>(
        std::count_if(kKeep.begin(), kKeep.end(), [&](int k) { return k > kKeep[i]; }));
    if (outranking >= fitting) continue;
    const Row kind = kFull[i];
    const bool isLine = kind == Row::Line1 || kind == Row::Line2 || kind == Row::Line3;
    add(box, kind,
        isLine
            ? box.reportLines[static_cast<std::size_t>(kind) - static_cast<std::size_t>(Row::Line1)]
            : std::string_view());
  }
}

}  // namespace

ReportBox layOutReportBox(std::string_view caption, std::string_view text, int areaColumns,
                          int areaRows) {
  ReportBox box;
  for (auto& line : box.reportLines) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
  }

  std::size_t widest = caption.size() + 4;
  for (std::string_view line : box.reportLines)
    widest = std::max(widest, line.size() + kReportTextColumn + 2);
  widest = std::max(widest, ReportBox::kOkButton.size() + 4);
  box.width = std::min(static_cast<int>(widest), std::max(areaColumns, 1));

  // The lines' room: from their column to one blank before the frame.
  const int room = box.width - kReportTextColumn - 2;
  const int fitting = std::clamp(areaRows, 1, ReportBox::kMostRows);
  int wrappedRows = 5;  // edges, blanks and the OK button
  if (room > 0) {
    for (std::string_view line : box.reportLines) {
      wrappedRows += piecesOf(line, static_cast<std::size_t>(room));
    }
  }
  if (room > 0 && wrappedRows <= fitting) {
    layOutWrapped(box, static_cast<std::size_t>(room));
  } else {
    layOutCut(box, fitting);
  }

  box.left = std::max(0, (areaColumns - box.width) / 2);
  box.top = std::max(0, (areaRows - box.rowCount) / 2);
  return box;
}

}  // namespace quimbrel
