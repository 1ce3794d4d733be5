// The console in the menu: coming up, writing, keys and the interrupt.
#include "console/console.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "console/testing_console_parts.h"
#include "run_control/io_failure.h"

namespace quimbrel {
namespace {

TEST_F(ConsoleTest, ComesUpAtTheFirstTextAndShowsItAtTheNextFrame) {
  console_.moveCursor(3, 2);
  EXPECT_EQ(console_.writeText(""), 0);
  EXPECT_FALSE(screen_.taken) << "no text, no console";
  EXPECT_EQ(console_.writeText("menu"), 0);
  EXPECT_TRUE(screen_.taken);
  EXPECT_TRUE(console_.isShown());
  EXPECT_EQ(screen_.title, "/bin/q");
  EXPECT_EQ(screen_.frames, 0) << "many texts make one frame";
  console_.showWritten();
  EXPECT_EQ(screen_.shownRows[1].substr(0, 7), "  menu ");
}

// Past the grid's last cell the grid scrolls: every row moves up, and the
// next frame shows all of them moved.
TEST_F(ConsoleTest, AScrolledGridIsShownWhole) {
  bringUp();
  console_.moveCursor(80, 25);
  ASSERT_EQ(console_.writeText("ab"), 0);
  console_.showWritten();
  EXPECT_EQ(screen_.shownRows[0].substr(0, 7), "  menu ");
  EXPECT_EQ(screen_.shownRows[23].back(), 'a');
  EXPECT_EQ(screen_.shownRows[24], "b" + std::string(79, ' '));
}

TEST_F(ConsoleTest, WithoutATerminalWritesGiveCode105AndAKeyWaitEndsTheRun) {
  screen_.terminalAvailable = false;
  EXPECT_EQ(console_.writeText("menu"), io_code::kConsoleNotOpen);
  EXPECT_EQ(console_.writeText("menu"), io_code::kConsoleNotOpen);
  EXPECT_EQ(screen_.takes, 1) << "the terminal is asked once";
  EXPECT_FALSE(console_.isShown());
  EXPECT_EQ(runEndOf([&] { console_.waitKey(); }), kExitInterrupt);
}

TEST_F(ConsoleTest, KeysWaitInTheTypeAheadAndTheCaretShowsOnlyWhileWaiting) {
  bringUp();
  keys_.typeAhead("12");
  EXPECT_EQ(console_.writeText("x"), 0);  // taken in behind a text
  EXPECT_EQ(console_.waitKey(), '1');
  EXPECT_EQ(console_.waitKey(), '2');
  EXPECT_EQ(keys_.waits, 0) << "keys already typed need no wait";
  keys_.type(
      "\x04"
      "9");  // Ctrl+D is an ordinary key in the menu
  EXPECT_EQ(console_.waitKey(), '\x04');
  EXPECT_FALSE(screen_.caretShown);
  EXPECT_EQ(console_.waitKey(), '9');
  EXPECT_EQ(keys_.waits, 1);
  EXPECT_GE(screen_.frames, 1) << "the wait shows what was written";
}

TEST_F(ConsoleTest, TheTypeAheadHoldsSixtyFourAndDropsTheRest) {
  bringUp();
  keys_.typeAhead(std::string(64, '1') + "23");
  keys_.type("5");
  for (int i = 0; i < 64; ++i) ASSERT_EQ(console_.waitKey(), '1') << i;
  EXPECT_EQ(console_.waitKey(), '5');
}

struct InterruptWay {
  const char* name;
  std::string typed;                    // the key, or
  bool HeldSignals::*signal = nullptr;  // the signal

  friend void PrintTo(const InterruptWay& way, std::ostream* out) { *out << way.name; }
};

class ConsoleInterruptTest : public ConsoleTest,
                             public ::testing::WithParamInterface<InterruptWay> {};

// The interrupt in the menu ends the run with the caret hidden and the
// console still up, to turn inactive; with the interrupt keys off it does
// nothing, and Ctrl+C and Ctrl+\ are keys like any other.
TEST_P(ConsoleInterruptTest, EndsTheRunWhileTheInterruptKeysAreOn) {
  bringUp();
  const InterruptWay& way = GetParam();
  const auto interrupt = [&] {
    if (way.signal != nullptr) {
      keys_.signal(way.signal);
    } else {
      keys_.type(way.typed);
    }
  };
  keys_.type("");  // a wait that comes to nothing first
  interrupt();
  EXPECT_EQ(runEndOf([&] { console_.waitKey(); }), kExitInterrupt);
  EXPECT_FALSE(screen_.caretShown);
  EXPECT_TRUE(console_.isShown());

  console_.switchInterruptKeysOff();
  interrupt();
  keys_.type("9");
  const std::string expected = way.typed + "9";
  EXPECT_EQ(console_.waitKey(), expected[0]);
}

INSTANTIATE_TEST_SUITE_P(Ways, ConsoleInterruptTest,
                         ::testing::Values(InterruptWay{"CtrlC", "\x03"},
                                           InterruptWay{"CtrlBackslash", "\x1c"},
                                           InterruptWay{"Signal", "", &HeldSignals::interrupt}),
                         [](const auto& info) { return std::string(info.param.name); });

// The interrupt is taken in behind each text written, so that it ends the
// run between a command's screen lines and its save; an empty text takes
// nothing in.
TEST_F(ConsoleTest, AnInterruptTypedAheadEndsTheRunAtTheNextText) {
  bringUp();
  keys_.typeAhead("\x03");
  EXPECT_EQ(runEndOf([&] { console_.writeText(""); }), -1);
  EXPECT_EQ(runEndOf([&] { console_.writeText("x"); }), kExitInterrupt);
}

// Typed together: the key before the interrupt reaches the type-ahead but
// the run ends first; the Ctrl+D behind it quits the inactive console.
TEST_F(ConsoleTest, KeysBehindTheInterruptGoToTheInactiveConsole) {
  bringUp();
  keys_.type("1\x03\x04");
  EXPECT_EQ(runEndOf([&] { console_.waitKey(); }), kExitInterrupt);
  console_.serveUntilClosed();
  EXPECT_TRUE(screen_.givenBack);
  EXPECT_TRUE(keys_.scriptDone());
}

TEST_F(ConsoleTest, TheTitleIsCutAt127Bytes) {
  console_.setTitle(std::string(200, 't'));
  EXPECT_EQ(console_.title(), std::string(127, 't'));
  bringUp();
  EXPECT_EQ(screen_.title, std::string(127, 't'));
}

}  // namespace
}  // namespace quimbrel
