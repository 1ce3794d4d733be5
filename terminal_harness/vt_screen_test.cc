/*
 * Feeds short byte strings to a VtScreen and compares what it reads back: title, text, attribute
 * marks and cursor. Tests that look at cells hide the cursor first, since a caret would otherwise
 * replace one of them.
 */
#include "terminal_harness/vt_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace terminal_harness::detail {
namespace {

// One fault of libvterm 0.1 each, as the program's output meets it.

TEST(VtScreen, TakesATitleThatArrivesInTwoWrites) {
  VtScreen screen(2, 10);
  screen.write("\x1b]0;first ");
  screen.write("half\x07");
  EXPECT_EQ(screen.title(), "first half");
}

TEST(VtScreen, FillsTheLastColumnAfterARepeatThatEndsJustShortOfIt) {
  VtScreen screen(2, 10);
  // One dash and eight repeats fill columns 1 to 9, so the plus belongs in column 10.
  screen.write("\x1b[?25l-\x1b[8b+");
  EXPECT_EQ(screen.text(),
            "---------+|\n"
            "          |");
}

TEST(VtScreen, MarksBoldAndReverseCells) {
  VtScreen screen(2, 6);
  // Bold is switched on while reverse still holds, so X has both.
  screen.write("\x1b[?25l\x1b[1mB\x1b[0m \x1b[7mR\x1b[1mX\x1b[0m.");
  EXPECT_EQ(screen.text(),
            "B RX. |\n"
            "      |");
  EXPECT_EQ(screen.attributes(),
            "b rR  |\n"
            "      |");
}

TEST(VtScreen, ShowsTheCursorAndCountsItsShowings) {
  VtScreen screen(2, 4);
  // Hidden and shown twice, the second time after a move to row 2, column 1.
  screen.write("ab\x1b[?25l\x1b[?25h\x1b[?25l\x1b[2;1H\x1b[?25h");
  EXPECT_EQ(screen.cursor(), (CursorState{1, 2, true}));
  EXPECT_EQ(screen.cursorShowings(), 2);
  EXPECT_EQ(screen.text(),
            "ab  |\n"
            "^   |");
}

}  // namespace
}  // namespace terminal_harness::detail
