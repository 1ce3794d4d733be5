// The console once the run's work is over: the report box, the inactive
// console, the hang-up and the normal end.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/testing_console_parts.h"
#include "run_control/io_failure.h"

namespace quimbrel {
namespace {

struct HangUpWay {
  const char* name;
  bool signal;  // SIGHUP and the like, else the terminal read failing

  friend void PrintTo(const HangUpWay& way, std::ostream* out) { *out << way.name; }
};

class ConsoleHangUpTest : public ConsoleTest, public ::testing::WithParamInterface<HangUpWay> {
 protected:
  void hangUp() {
    if (GetParam().signal) {
      keys_.signal(&HeldSignals::hangUp);
    } else {
      keys_.hangUp();
    }
  }
};

// The user closing the terminal gives it back at once, in every mode; in
// the menu it ends the run, elsewhere it ends the wait.
TEST_P(ConsoleHangUpTest, InTheMenuGivesTheTerminalBackAndEndsTheRun) {
  bringUp();
  hangUp();
  EXPECT_EQ(runEndOf([&] { console_.waitKey(); }), kExitInterrupt);
  EXPECT_TRUE(screen_.givenBack);
  EXPECT_FALSE(console_.isShown());
}

TEST_P(ConsoleHangUpTest, EndsTheReportWithoutEndingTheRun) {
  bringUp();
  hangUp();
  EXPECT_FALSE(console_.showReport("Application Error", kReport));
  EXPECT_TRUE(screen_.givenBack);
  console_.serveUntilClosed();  // nothing left to serve: it must not wait
}

TEST_P(ConsoleHangUpTest, EndsTheInactiveConsole) {
  bringUp();
  hangUp();
  console_.serveUntilClosed();
  EXPECT_TRUE(screen_.givenBack);
}

INSTANTIATE_TEST_SUITE_P(Ways, ConsoleHangUpTest,
                         ::testing::Values(HangUpWay{"Signal", true},
                                           HangUpWay{"TerminalGone", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Key {
  const char* name;
  char typed;

  friend void PrintTo(const Key& key, std::ostream* out) { *out << key.name; }
};

class ConsoleDismissTest : public ConsoleTest, public ::testing::WithParamInterface<Key> {};

// The report box stands over the grid until Enter, Space or Esc; keys
// typed before it appeared, other keys, Ctrl+D and the interrupt leave it.
TEST_P(ConsoleDismissTest, TheReportWaitsForItsKey) {
  bringUp();
  keys_.typeAhead("\r");
  keys_.type("a9\x04\x03");
  keys_.signal(&HeldSignals::interrupt);
  keys_.type(std::string(1, GetParam().typed));
  EXPECT_TRUE(console_.showReport("Application Error", kReport));
  EXPECT_TRUE(keys_.scriptDone());
  EXPECT_FALSE(screen_.boxShown) << "the grid is back";
  EXPECT_EQ(screen_.shownRows[1].substr(0, 7), "  menu ");
  EXPECT_TRUE(console_.isShown());
}

INSTANTIATE_TEST_SUITE_P(Keys, ConsoleDismissTest,
                         ::testing::Values(Key{"Enter", '\r'}, Key{"LineFeed", '\n'},
                                           Key{"Space", ' '}, Key{"Esc", '\x1b'}),
                         [](const auto& info) { return std::string(info.param.name); });

// The box is drawn over the grid, and again after a resize; once it is
// dismissed the grid's own cells come back.
TEST_F(ConsoleTest, TheReportBoxStandsOverTheGridUntilDismissed) {
  bringUp();
  keys_.signal(&HeldSignals::resized);
  keys_.type("\r");
  EXPECT_TRUE(console_.showReport("Application Error", kReport));
  EXPECT_EQ(screen_.framesWithBox, 2);
  EXPECT_EQ(screen_.sizesFollowed, 1);
  EXPECT_FALSE(screen_.boxShown);
}

// Once the run is over only Ctrl+D quits: the notice row says so, and the
// interrupt, the menu's keys and Enter do nothing.
TEST_F(ConsoleTest, TheInactiveConsoleQuitsOnlyAtCtrlD) {
  bringUp();
  console_.setTitle("(Inactive /bin/q)");
  EXPECT_EQ(screen_.title, "(Inactive /bin/q)");
  console_.switchInterruptKeysOff();
  keys_.type("19\r\x1b\x03");
  keys_.signal(&HeldSignals::interrupt);
  keys_.signal(&HeldSignals::continued);
  keys_.type("\x04");
  console_.serveUntilClosed();
  EXPECT_TRUE(keys_.scriptDone());
  EXPECT_EQ(screen_.notice, "(Inactive /bin/q)  Press Ctrl+D to close.");
  EXPECT_EQ(screen_.modesTakenBack, 1);
  EXPECT_GE(screen_.clears, 2) << "repainted when it turned inactive and after the continue";
  EXPECT_TRUE(screen_.givenBack);
  EXPECT_FALSE(console_.isShown());
}

// The menu returns after it, and its run ends as work that returns: no
// unwinding at the normal end.
TEST_F(ConsoleTest, ClosingRemovesTheConsoleOnceAndRaisesNothing) {
  bringUp();
  EXPECT_EQ(runEndOf([&] { console_.closeConsole(); }), -1);
  EXPECT_TRUE(screen_.givenBack);
  console_.remove();  // the fake fails a second giving back
  EXPECT_EQ(console_.writeText("late"), io_code::kConsoleNotOpen);
  EXPECT_FALSE(console_.showReport("Application Error", kReport));
  console_.serveUntilClosed();  // nothing to serve: it must not wait
}

}  // namespace
}  // namespace quimbrel
