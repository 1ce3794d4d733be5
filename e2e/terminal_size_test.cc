// Terminals of other sizes than the 80 x 25 grid: from the start, and by
// resizing while the menu waits and while the inactive console stays. The
// prompt's cell stays in view, the view shows the grid as it is, and after
// resizing back the whole grid is there again.
#include <gtest/gtest.h>

#include <string>

#include "e2e/quimbrel_fixture.h"
#include "test_support/grid_model.h"

namespace quimbrel_e2e {
namespace {

struct Size {
  const char* name;
  int columns;
  int rows;

  friend void PrintTo(const Size& param, std::ostream* out) { *out << param.name; }
};

class TerminalSizeTest : public QuimbrelTest, public ::testing::WithParamInterface<Size> {
 protected:
  void SetUp() override {
    QuimbrelTest::SetUp();
    writeSampleFile();
  }
};

TEST_P(TerminalSizeTest, FromTheStart) {
  const Size& size = GetParam();
  TerminalSession term(session(size.columns, size.rows));
  GridModel grid;
  ASSERT_TRUE(term.expectScreen(grid.view(size.columns, size.rows, true)));
  term.type("3");
  grid.command('3');
  ASSERT_TRUE(term.expectScreen(grid.view(size.columns, size.rows, true)));
  term.type("9");
  ASSERT_EQ(term.waitExit(), exitedWith(0));
  EXPECT_TRUE(terminalGivenBack(term));
}

TEST_P(TerminalSizeTest, ResizedWhileTheMenuWaits) {
  const Size& size = GetParam();
  TerminalSession term(session());
  GridModel grid;
  ASSERT_TRUE(term.expectScreen(grid.block(true)));
  term.type("2");
  grid.command('2');
  ASSERT_TRUE(term.expectScreen(grid.block(true)));
  term.resize(size.columns, size.rows);
  ASSERT_TRUE(term.expectScreen(grid.view(size.columns, size.rows, true)));
  // Keys still work at that size.
  term.type("5");
  grid.command('5');
  ASSERT_TRUE(term.expectScreen(grid.view(size.columns, size.rows, true)));
  term.resize(80, 25);
  ASSERT_TRUE(term.expectScreen(grid.block(true)));
  term.type("9");
  ASSERT_EQ(term.waitExit(), exitedWith(0));
  EXPECT_TRUE(terminalGivenBack(term));
}

// Below the grid where there is room, else in the terminal's last row, the
// inactive console says what it is and how to close it.
TEST_P(TerminalSizeTest, ResizedWhileInactive) {
  const Size& size = GetParam();
  const std::string notice = inactiveNotice(programPath());
  TerminalSession term(session());
  GridModel grid;
  ASSERT_TRUE(term.expectScreen(grid.block(true)));
  term.type("4");
  grid.command('4');
  ASSERT_TRUE(term.expectScreen(grid.block(true)));
  term.type("\x03");
  ASSERT_TRUE(term.expectTitle(inactiveTitle(programPath())));
  ASSERT_TRUE(term.expectScreen(grid.block(false, notice)));
  term.resize(size.columns, size.rows);
  ASSERT_TRUE(term.expectScreen(grid.view(size.columns, size.rows, false, notice)));
  term.resize(80, 25);
  ASSERT_TRUE(term.expectScreen(grid.block(false, notice)));
  term.type("\x04");
  ASSERT_EQ(term.waitExit(), exitedWith(255));
  EXPECT_TRUE(terminalGivenBack(term));
}

INSTANTIATE_TEST_SUITE_P(Sizes, TerminalSizeTest,
                         ::testing::Values(Size{"Tiny20x5", 20, 5}, Size{"Small40x12", 40, 12},
                                           Size{"OneRowShort80x24", 80, 24},
                                           Size{"Large100x30", 100, 30},
                                           Size{"Large200x60", 200, 60}),
                         caseName);

struct Environment {
  const char* name;
  const char* lines;
  const char* columns;

  friend void PrintTo(const Environment& param, std::ostream* out) { *out << param.name; }
};

class SizeEnvironmentTest : public QuimbrelTest,
                            public ::testing::WithParamInterface<Environment> {};

// The size is the terminal's own: LINES and COLUMNS, which may name any
// size, smaller or far beyond the terminal, change nothing.
TEST_P(SizeEnvironmentTest, TheTerminalsOwnSizeCounts) {
  writeSampleFile();
  auto options = session();
  options.captureStandardError = true;
  // Through env(1): the harness keeps both out of every session's
  // environment.
  options.arguments = {std::string("LINES=") + GetParam().lines,
                       std::string("COLUMNS=") + GetParam().columns, options.program};
  options.program = "/usr/bin/env";
  TerminalSession term(options);
  ASSERT_TRUE(term.expectScreen(GridModel().block(true)));
  term.type("9");
  ASSERT_EQ(term.waitExit(), exitedWith(0));
  EXPECT_EQ(term.standardError(), "");
  EXPECT_TRUE(terminalGivenBack(term));
}

INSTANTIATE_TEST_SUITE_P(Sizes, SizeEnvironmentTest,
                         ::testing::Values(Environment{"Huge", "99999999", "99999999"},
                                           Environment{"Small", "10", "40"}),
                         caseName);

using InactiveNoticeTest = TerminalSizeTest;

// Many terminals show no title: at every size a row of the screen says
// that the console is inactive and how to close it, from the first
// interrupt on. Below the grid where the terminal has a row to spare, else
// in its last row, which shows one of the grid's blank rows 20 to 25.
TEST_F(InactiveNoticeTest, ShowsAtEverySizeAfterCtrlC) {
  const std::string notice = inactiveNotice(programPath());
  for (int rows : {24, 25, 30}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    TerminalSession term(session(80, rows));
    ASSERT_TRUE(term.waitForCursorShowings(1));  // the menu is drawn and waits
    term.type("\x03");
    EXPECT_TRUE(term.expectScreen(GridModel().view(80, rows, false, notice)));
    term.type("\x04");
    EXPECT_EQ(term.waitExit(), exitedWith(255));
  }
}

}  // namespace
}  // namespace quimbrel_e2e
