// Terminals of other sizes than the 80 x 25 grid, at the start and when the
// user resizes the terminal while the menu waits.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "e2e/quimbrel_fixture.h"
#include "e2e/screens.h"
#include "terminal_harness/terminal_session.h"

namespace quimbrel_e2e {
namespace {

using terminal_harness::TerminalSession;

struct View {
  const char* name;
  int columns;
  int rows;
  std::string_view screen;

  friend void PrintTo(const View& param, std::ostream* out) { *out << param.name; }
};

class TerminalSizeTest : public QuimbrelTest, public ::testing::WithParamInterface<View> {
 protected:
  void SetUp() override {
    QuimbrelTest::SetUp();
    writeSampleFile();
  }
};

TEST_P(TerminalSizeTest, ShowsThePartOfTheGridThatHoldsTheCaret) {
  TerminalSession term(session(GetParam().columns, GetParam().rows));
  EXPECT_TRUE(term.expectScreen(GetParam().screen));
}

TEST_P(TerminalSizeTest, RepaintsAtOnceWhenResizedWhileWaiting) {
  TerminalSession term(session());
  ASSERT_TRUE(term.expectScreen(kMenu));
  term.resize(GetParam().columns, GetParam().rows);
  ASSERT_TRUE(term.expectScreen(GetParam().screen));
  term.resize(80, 25);
  EXPECT_TRUE(term.expectScreen(kMenu));
}

INSTANTIATE_TEST_SUITE_P(Sizes, TerminalSizeTest,
                         ::testing::Values(View{"OneRowShort", 80, 24, kMenuAt80x24},
                                           View{"Small", 40, 12, kMenuAt40x12},
                                           View{"Large", 100, 30, kMenuAt100x30}),
                         [](const auto& info) { return std::string(info.param.name); });

using InactiveNoticeTest = TerminalSizeTest;

// Many terminals show no title: at every size a row of the screen says
// that the console is inactive and how to close it. Below the grid where
// the terminal has a row to spare, else in its last row, which shows one
// of the grid's blank rows 20 to 25.
TEST_F(InactiveNoticeTest, ShowsAtEverySizeAfterCtrlC) {
  const std::string notice = inactiveNotice(programPath());
  std::string below = withRowBelow(withoutCaret(kMenu), notice);
  for (int row = 27; row <= 30; ++row) below = withRowBelow(below, "");
  struct Size {
    int rows;
    std::string screen;
  };
  for (const Size& size : {Size{24, withLastRow(withoutCaret(kMenuAt80x24), notice)},
                           Size{25, withLastRow(withoutCaret(kMenu), notice)}, Size{30, below}}) {
    SCOPED_TRACE(std::to_string(size.rows) + " rows");
    TerminalSession term(session(80, size.rows));
    ASSERT_TRUE(term.waitForCursorShowings(1));  // the menu is drawn and waits
    term.type("\x03");
    EXPECT_TRUE(term.expectScreen(size.screen));
    term.type("\x04");
    EXPECT_EQ(term.waitExit(), terminal_harness::exitedWith(255));
  }
}

}  // namespace
}  // namespace quimbrel_e2e
