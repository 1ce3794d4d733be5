#include "console/report_box.h"

#include <gtest/gtest.h>

#include <string>

namespace quimbrel {
namespace {

using Row = ReportBox::Row;

constexpr std::string_view kText =
    "Exception EInOutError in\nmodule quimbrel-clean at 0001:0009.\nDisk full.\n";

std::string rowNames(const ReportBox& box) {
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
  EXPECT_EQ(box.left, (80 - box.width) / 2);
  EXPECT_EQ(box.top, (25 - 8) / 2);
}

TEST(ReportBoxTest, ShortAreasKeepTheMessageAndTheOkButtonLongest) {
  struct Case {
    int rows;
    const char* expected;
  };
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
  const std::string text =
      "Exception EInOutError in\nmodule " + std::string(60, 'm') + " at 0001:0009.\nDisk full.\n";
  const ReportBox box = layOutReportBox("Application Error", text, 200, 60);
  EXPECT_EQ(box.width, 8 + static_cast<int>(box.reportLines[1].size()) + 2);
}

}  // namespace
}  // namespace quimbrel
