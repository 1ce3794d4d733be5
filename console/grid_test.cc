/*
 * Tests the grid through its public calls alone: they move the cursor, write characters and read
 * back the cursor, the cells and what put() returned. rowText() carries a whole row out and
 * write() a whole string in. Since write() drops the results of put(), the calls whose scrolling
 * matters are made directly. A new Grid in each test keeps the tests independent of their order.
 */
#include "console/grid.h"

#include <gtest/gtest.h>

#include <string>

namespace quimbrel {
namespace {

std::string rowText(const Grid& grid, int row) {
  std::string text;
  for (int column = 1; column <= kGridColumns; ++column) text += grid.cell(column, row);
  return text;
}

void write(Grid& grid, std::string_view text) {
  for (char c : text) grid.put(c);
}

TEST(GridTest, StartsBlankWithTheCursorTopLeft) {
  const Grid grid;
  EXPECT_EQ(grid.column(), 1);
  EXPECT_EQ(grid.row(), 1);
  for (int row = 1; row <= kGridRows; ++row) EXPECT_EQ(rowText(grid, row), std::string(80, ' '));
}

TEST(GridTest, CursorIsClampedToTheGrid) {
  Grid grid;
  const struct {
    int column, row, expectedColumn, expectedRow;
  } cases[] = {{0, 0, 1, 1}, {-5, 30, 1, 25}, {81, 26, 80, 25}, {8, 20, 8, 20}};
  for (const auto& c : cases) {
    grid.moveCursor(c.column, c.row);
    EXPECT_EQ(grid.column(), c.expectedColumn) << c.column << "," << c.row;
    EXPECT_EQ(grid.row(), c.expectedRow) << c.column << "," << c.row;
  }
}

TEST(GridTest, WritingIntoColumn80WrapsToTheNextRow) {
  Grid grid;
  // Column 79 tells the two steps apart: 'a' only moves the cursor to column 80, and 'b' is the
  // one that wraps.
  grid.moveCursor(79, 3);
  EXPECT_FALSE(grid.put('a'));
  EXPECT_FALSE(grid.put('b'));  // into column 80
  EXPECT_EQ(grid.column(), 1);
  EXPECT_EQ(grid.row(), 4);
  grid.put('c');
  EXPECT_EQ(rowText(grid, 3).substr(78), "ab");
  EXPECT_EQ(rowText(grid, 4).substr(0, 2), "c ");
}

TEST(GridTest, WritingPastRow25ScrollsUpByOneRow) {
  Grid grid;
  grid.moveCursor(1, 1);
  write(grid, "top");
  grid.moveCursor(1, 2);
  write(grid, "second");
  grid.moveCursor(1, 25);
  // 79 characters from column 1 leave the cursor in column 80 with nothing scrolled yet, so the
  // next one must scroll.
  write(grid, std::string(79, 'z'));
  EXPECT_TRUE(grid.put('!'));  // into column 80 of row 25
  EXPECT_EQ(grid.column(), 1);
  EXPECT_EQ(grid.row(), 25);
  EXPECT_EQ(rowText(grid, 1), "second" + std::string(74, ' '));
  EXPECT_EQ(rowText(grid, 24), std::string(79, 'z') + "!");
  EXPECT_EQ(rowText(grid, 25), std::string(80, ' '));
}

}  // namespace
}  // namespace quimbrel
