// For the console's tests: a screen that keeps what it would show, a key
// source that plays a script of steps, and a console on both.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/console_screen.h"
#include "console/key_source.h"
#include "run_control/run_console.h"

namespace quimbrel {

class FakeScreen final : public ConsoleScreen {
 public:
  bool terminalAvailable = true;  // what takeTerminal finds

  int takes = 0;
  bool taken = false;
  bool givenBack = false;
  std::string title;  // the last one sent
  int frames = 0;
  bool caretShown = false;
  int clears = 0;  // repaints of the whole screen
  int modesTakenBack = 0;
  int sizesFollowed = 0;

  // What the last frame showed: the grid's rows, whether the report box
  // was over them, and the notice row ("" for none).
  std::array<std::string, kGridRows> shownRows;
  bool boxShown = false;
  int framesWithBox = 0;
  std::string notice;

  bool takeTerminal(std::string_view title) override;
  void giveTerminalBack() override;
  void setTitle(std::string_view title) override { this->title = title; }
  void drawCell(const Grid& grid, int column, int row) override;
  void drawGrid(const Grid& grid) override;
  void drawReportBox(const Grid&, std::string_view, std::string_view) override { boxDrawn_ = true; }
  void clearAll() override { ++clears; }
  void showFrame(const Grid& grid, std::string_view noticeTitle,
                 std::string_view noticeHint) override;
  void showCaret() override { caretShown = true; }
  void hideCaret() override { caretShown = false; }
  void takeModesBack() override { ++modesTakenBack; }
  void followSize() override { ++sizesFollowed; }

 private:
  std::array<std::string, kGridRows> drawnRows_;
  bool boxDrawn_ = false;
};

class ScriptedKeys final : public KeySource {
 public:
  struct Step {
    std::string typed;
    HeldSignals signals = {};
    bool hungUp = false;
    // Typed before the console looks: a step without a wait takes it too,
    // and discardTyped drops it. Other steps come only while it waits.
    bool alreadyTyped = false;
  };

  // Keys the user types once the console waits for them.
  void type(std::string typed) { add({.typed = std::move(typed), .signals = {}}); }
  // Keys already typed when the console next looks.
  void typeAhead(std::string typed) {
    add({.typed = std::move(typed), .signals = {}, .alreadyTyped = true});
  }
  // A held signal, arriving while the console waits: interrupt, hangUp,
  // resized or continued.
  void signal(bool HeldSignals::*which) {
    Step step;
    step.signals.*which = true;
    add(step);
  }
  // The terminal hangs up, or reading it fails.
  void hangUp() { add({.typed = {}, .signals = {}, .hungUp = true}); }

  // How many steps waited.
  int waits = 0;
  bool scriptDone() const { return script_.empty(); }

  // A wait with the script used up is a fault of the console (it would
  // wait for ever): the test fails, and the terminal hangs up.
  KeyStep step(bool wait, std::vector<char>& typed) override;
  void discardTyped() override;

 private:
  void add(Step step) { script_.push_back(std::move(step)); }

  std::deque<Step> script_;
};

inline constexpr std::string_view kReport =
    "Exception EInOutError in\nmodule q at 0001:0009.\nDisk full.\n";

// The exit code of the RunEnd that `act` raises, or -1 where it raises none.
template <typename Act>
int runEndOf(Act act) {
  try {
    act();
  } catch (const RunEnd& end) {
    return end.exitCode;
  }
  return -1;
}

// A prepared console on a fake screen and scripted keys.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { console_.prepare("/bin/q"); }

  // The console comes up with the menu's first line written.
  void bringUp() {
    console_.moveCursor(3, 2);
    ASSERT_EQ(console_.writeText("menu"), 0);
  }

  FakeScreen screen_;
  ScriptedKeys keys_;
  Console console_{screen_, keys_};
};

}  // namespace quimbrel
