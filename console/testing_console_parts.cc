/*
 * Stands in for the terminal in console tests. Drawing changes only a hidden copy of the rows,
 * which showFrame publishes, so a test can tell what was drawn from what was shown. The key source
 * takes at most one scripted step per call, and a wait beyond the script fails the test.
 */
#include "console/testing_console_parts.h"

namespace quimbrel {

bool FakeScreen::takeTerminal(std::string_view title) {
  ++takes;
  if (!terminalAvailable) return false;
  taken = true;
  this->title = title;
  // Full-width blank rows, because drawCell writes by index into strings that start out empty.
  drawnRows_.fill(std::string(kGridColumns, ' '));
  return true;
}

void FakeScreen::giveTerminalBack() {
  EXPECT_TRUE(taken && !givenBack) << "given back without being taken, or twice";
  givenBack = true;
  caretShown = false;
}

void FakeScreen::drawCell(const Grid& grid, int column, int row) {
  drawnRows_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)] =
      grid.cell(column, row);
}

void FakeScreen::drawGrid(const Grid& grid) {
  for (int row = 1; row <= kGridRows; ++row) {
    for (int column = 1; column <= kGridColumns; ++column) drawCell(grid, column, row);
  }
  // Redrawing the whole grid is what removes the box; drawCell alone leaves it up.
  boxDrawn_ = false;
}

void FakeScreen::showFrame(const Grid&, std::string_view noticeTitle, std::string_view noticeHint) {
  EXPECT_TRUE(taken && !givenBack) << "a frame without the terminal";
  ++frames;
  shownRows = drawnRows_;
  boxShown = boxDrawn_;
  if (boxShown) ++framesWithBox;
  notice = std::string(noticeTitle) + std::string(noticeHint);
}

KeyStep ScriptedKeys::step(bool wait, std::vector<char>& typed) {
  if (wait) ++waits;
  KeyStep result;
  // Without a wait, only a step typed ahead is taken; one meant for a wait stays queued.
  if (script_.empty() || (!wait && !script_.front().alreadyTyped)) {
    if (wait) {
      ADD_FAILURE() << "the console waits for keys that the script does not have";
      result.hungUp = true;
    } else {
      result.idle = true;
    }
    return result;
  }
  const Step step = script_.front();
  script_.pop_front();
  typed.insert(typed.end(), step.typed.begin(), step.typed.end());
  result.signals = step.signals;
  result.hungUp = step.hungUp;
  return result;
}

void ScriptedKeys::discardTyped() {
  while (!script_.empty() && script_.front().alreadyTyped) script_.pop_front();
}

}  // namespace quimbrel
