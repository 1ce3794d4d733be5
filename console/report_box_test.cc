/*
 * Tests the box's layout as plain data: layOutReportBox() gets areas of different sizes, and the
 * tests read back rows, texts, width and position without painting anything. rowNames() and
 * rowTexts() flatten the rows into one string, so a single comparison covers both their order and
 * their number. The areas run from one with room to spare, through short and narrow ones, to a
 * pair where one row decides between wrapped and cut lines.
 */
#include "console/report_box.h"

#include <gtest/gtest.h>

#include <string>

namespace quimbrel {
namespace {

using Row = ReportBox::Row;

// The middle line, 35 characters, is the longest and sets the box's width wherever the area has
// room for it.
constexpr std::string_view kText =
    "Exception EInOutError in\nmodule quimbrel-clean at 0001:0009.\nDisk full.\n";

std::string rowNames(const ReportBox& box) {
  // Indexed by the value of ReportBox::Row, so the order here must follow that enum.
  static const char* const kNames[] = {"top", "blank", "line1", "line2", "line3", "ok", "bottom"};
  std::string names;
  for (int i = 0; i < box.rowCount; ++i) {
    if (!names.empty()) names += ' ';
    names += kNames[static_cast<int>(box.rows[static_cast<std::size_t>(i)])];
  }
  return names;
}

TEST(ReportBoxTest, SplitsTheReportIntoItsThreeLines) {
  const ReportBox box = layOutReportBox("Application Error", kText, 80, 25);
  EXPECT_EQ(box.reportLines[0], "Exception EInOutError in");
  EXPECT_EQ(box.reportLines[1], "module quimbrel-clean at 0001:0009.");
  EXPECT_EQ(box.reportLines[2], "Disk full.");
}

TEST(ReportBoxTest, FullBoxIsCentredAndWideEnoughForTheLongestLine) {
  const ReportBox box = layOutReportBox("Application Error", kText, 80, 25);
  EXPECT_EQ(rowNames(box), "top blank line1 line2 line3 blank ok bottom");
  // Frame, two blanks, mark, two blanks, the 35-character line, a blank, frame.
  EXPECT_EQ(box.width, 8 + 35 + 2);
  // Halves are rounded down: 35 spare columns give a left of 17 and 17 spare rows a top of 8.
  EXPECT_EQ(box.left, (80 - box.width) / 2);
  EXPECT_EQ(box.top, (25 - 8) / 2);
}

TEST(ReportBoxTest, ShortAreasKeepTheMessageAndTheOkButtonLongest) {
  struct Case {
    int rows;
    const char* expected;
  };
  // Rows go by their rank in layOutCut(): with 4 rows, ranks 7 to 4 stay, which are the OK button,
  // the third line, the top edge and the second line. A height of 0 counts as 1, so the button is
  // still there.
  const Case cases[] = {
      {7, "top line1 line2 line3 blank ok bottom"},
      {6, "top line1 line2 line3 ok bottom"},
      {5, "top line1 line2 line3 ok"},
      {4, "top line2 line3 ok"},
      {3, "top line3 ok"},
      {2, "line3 ok"},
      {1, "ok"},
      {0, "ok"},
  };
  for (const Case& c : cases) {
    const ReportBox box = layOutReportBox("Application Error", kText, 80, c.rows);
    EXPECT_EQ(rowNames(box), c.expected) << c.rows << " rows";
    EXPECT_EQ(box.top, 0) << c.rows << " rows";
  }
}

TEST(ReportBoxTest, NarrowAreaGetsABoxAsWideAsItself) {
  const ReportBox box = layOutReportBox("Application Error", kText, 20, 25);
  EXPECT_EQ(box.width, 20);
  EXPECT_EQ(box.left, 0);
}

TEST(ReportBoxTest, LongModuleNameWidensTheBox) {
  // Held in a variable because the box's lines are views into this text, which must live as long
  // as the box is read.
  const std::string text =
      "Exception EInOutError in\nmodule " + std::string(60, 'm') + " at 0001:0009.\nDisk full.\n";
  // The line has 7 + 60 + 14 = 81 characters, so the box is 91 wide: only the area limits it, not
  // the grid's 80 columns.
  const ReportBox box = layOutReportBox("Application Error", text, 200, 60);
  EXPECT_EQ(box.width, 8 + static_cast<int>(box.reportLines[1].size()) + 2);
}

// The parts of the report's lines, one per row, joined by '|'.
std::string rowTexts(const ReportBox& box) {
  std::string texts;
  for (int i = 0; i < box.rowCount; ++i) {
    const Row kind = box.rows[static_cast<std::size_t>(i)];
    // The other rows have empty text and would only add stray separators.
    if (kind != Row::Line1 && kind != Row::Line2 && kind != Row::Line3) continue;
    if (!texts.empty()) texts += '|';
    texts += box.texts[static_cast<std::size_t>(i)];
  }
  return texts;
}

TEST(ReportBoxTest, LinesTooLongForTheAreaWrapAtBlanksWhenTheBoxThenFits) {
  // A box of 40 columns leaves 30 for the lines.
  const std::string text = "Exception EInOutError in\nmodule " + std::string(23, 'm') +
                           " at 0001:0009.\n" + std::string(35, 'x') + ".\n";
  // "module " and 23 letters fill the 30 columns exactly; the break is found because the search
  // also looks at the 31st character, the blank, which is then dropped. Pieces of 1 + 2 + 2 and 5
  // other rows make 10.
  const ReportBox box = layOutReportBox("Application Error", text, 40, 25);
  EXPECT_EQ(box.width, 40);
  EXPECT_EQ(rowNames(box), "top blank line1 line2 line2 line3 line3 blank ok bottom");
  // A word longer than the room is cut where the room ends.
  EXPECT_EQ(rowTexts(box), "Exception EInOutError in|module " + std::string(23, 'm') +
                               "|at 0001:0009.|" + std::string(30, 'x') + "|xxxxx.");
  EXPECT_EQ(box.top, (25 - 10) / 2);
}

TEST(ReportBoxTest, WhereTheWrappedBoxDoesNotFitTheLinesAreCut) {
  // Wrapped into 30 columns, the module's line takes 4 rows: 11 in all.
  const std::string text =
      "Exception EInOutError in\nmodule " + std::string(60, 'm') + " at 0001:0009.\nDisk full.\n";
  // One row too few for wrapping, so each line goes back to one row and the box needs only 8. The
  // text is still whole here, since the cut happens in drawing.
  const ReportBox tight = layOutReportBox("Application Error", text, 40, 10);
  EXPECT_EQ(rowNames(tight), "top blank line1 line2 line3 blank ok bottom");
  EXPECT_EQ(rowTexts(tight), "Exception EInOutError in|module " + std::string(60, 'm') +
                                 " at 0001:0009.|Disk full.");

  const ReportBox fitting = layOutReportBox("Application Error", text, 40, 11);
  EXPECT_EQ(rowNames(fitting), "top blank line1 line2 line2 line2 line2 line3 blank ok bottom");
  EXPECT_EQ(rowTexts(fitting), "Exception EInOutError in|module|" + std::string(30, 'm') + "|" +
                                   std::string(30, 'm') + "|at 0001:0009.|Disk full.");
}

}  // namespace
}  // namespace quimbrel
