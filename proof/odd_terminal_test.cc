// Odd terminals: sizes other than the 80 x 25 grid, from the start and by
// resizing while the menu waits and while the inactive console stays. The
// prompt's cell stays in view, the view shows the grid as it is, and after
// resizing back the whole grid is there again.
#include <gtest/gtest.h>

#include <string>

#include "e2e/quimbrel_fixture.h"
#include "proof/proof_support.h"
#include "terminal_harness/terminal_session.h"
#include "test_support/grid_model.h"

namespace quimbrel_proof {
namespace {

using quimbrel_testing::GridModel;
using terminal_harness::exitedWith;
using terminal_harness::TerminalSession;

struct Size {
  const char* name;
  int columns;
  int rows;

  friend void PrintTo(const Size& param, std::ostream* out) { *out << param.name; }
};

class OddTerminalTest : public quimbrel_e2e::QuimbrelTest,
                        public ::testing::WithParamInterface<Size> {
 protected:
  void SetUp() override {
    QuimbrelTest::SetUp();
    writeSampleFile();
  }
};

TEST_P(OddTerminalTest, FromTheStart) {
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

TEST_P(OddTerminalTest, ResizedWhileTheMenuWaits) {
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
TEST_P(OddTerminalTest, ResizedWhileInactive) {
  const Size& size = GetParam();
  TerminalSession term(session());
  GridModel grid;
  ASSERT_TRUE(term.expectScreen(grid.block(true)));
  term.type("4");
  grid.command('4');
  ASSERT_TRUE(term.expectScreen(grid.block(true)));
  term.type("\x03");
  ASSERT_TRUE(term.expectTitle(inactiveTitle()));
  ASSERT_TRUE(term.expectScreen(grid.block(false, inactiveNotice())));
  term.resize(size.columns, size.rows);
  ASSERT_TRUE(term.expectScreen(grid.view(size.columns, size.rows, false, inactiveNotice())));
  term.resize(80, 25);
  ASSERT_TRUE(term.expectScreen(grid.block(false, inactiveNotice())));
  term.type("\x04");
  ASSERT_EQ(term.waitExit(), exitedWith(255));
  EXPECT_TRUE(terminalGivenBack(term));
}

INSTANTIATE_TEST_SUITE_P(Sizes, OddTerminalTest,
                         ::testing::Values(Size{"Tiny20x5", 20, 5}, Size{"Small40x12", 40, 12},
                                           Size{"OneRowShort80x24", 80, 24},
                                           Size{"Large200x60", 200, 60}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quimbrel_proof
