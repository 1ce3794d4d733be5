#include "console/console.h"

#include <algorithm>

#include "run_control/io_failure.h"

namespace quimbrel {
namespace {

constexpr char kInterruptKey = 3;  // Ctrl+C
constexpr char kBreakKey = 28;     // Ctrl+\, the terminal's Ctrl+Break
constexpr char kQuitKey = 4;       // Ctrl+D, quits the inactive console
constexpr std::string_view kQuitHint = "  Press Ctrl+D to close.";

bool dismissesReport(char typed) {
  return typed == '\r' || typed == '\n' || typed == ' ' || typed == '\x1b';
}

}  // namespace

Console::Console(ConsoleScreen& screen, KeySource& keys) : screen_(screen), keys_(keys) {}

Console::~Console() {
  remove();
}

void Console::prepare(std::string_view title) {
  setTitle(title);
  typed_.reserve(kMostTypedPerStep);
}

void Console::moveCursor(int16_t column, int16_t row) {
  grid_.moveCursor(column, row);
}

bool Console::ensureShown() {
  if (state_ == State::Shown) return true;
  if (state_ != State::Prepared) return false;
  state_ = State::Unavailable;
  if (!screen_.takeTerminal(title())) return false;
  state_ = State::Shown;
  return true;
}

void Console::setTitle(std::string_view title) {
  titleLength_ = std::min(title.size(), kTitleCapacity);
  std::copy_n(title.begin(), titleLength_, title_.begin());
  if (state_ == State::Shown) screen_.setTitle(this->title());
}

void Console::showFrame() {
  if (state_ != State::Shown) return;
  if (mode_ == Mode::Inactive) {
    screen_.showFrame(grid_, title(), kQuitHint);
  } else {
    screen_.showFrame(grid_, {}, {});
  }
}

// The whole screen anew, with the report box over the grid while one is up.
void Console::repaint() {
  if (state_ != State::Shown) return;
  screen_.clearAll();
  if (mode_ == Mode::Report) {
    screen_.drawGrid(grid_);
    screen_.drawReportBox(grid_, reportCaption_, reportText_);
  }
  showFrame();
}

int16_t Console::writeText(std::string_view text) {
  if (text.empty()) return 0;
  if (!ensureShown()) return io_code::kConsoleNotOpen;
  for (char c : text) {
    const int column = grid_.column();
    const int row = grid_.row();
    if (grid_.put(c)) {
      screen_.drawGrid(grid_);  // it scrolled
    } else {
      screen_.drawCell(grid_, column, row);
    }
  }
  // One frame for many texts: showWritten or waitKey shows it.
  handleInput(/*wait=*/false);
  return 0;
}

char Console::waitKey() {
  if (!ensureShown()) interruptRun(*this);  // no terminal: as if it had hung up
  handleInput(/*wait=*/false);
  if (typeAhead_.empty()) {
    screen_.showCaret();
    caretShown_ = true;
    showFrame();
    handleInput(/*wait=*/true);
    hideCaret();
  }
  return typeAhead_.pop();
}

void Console::hideCaret() {
  if (!caretShown_) return;
  caretShown_ = false;
  screen_.hideCaret();
}

bool Console::hasWhatItWaitsFor() const {
  switch (mode_) {
    case Mode::Menu:
      return !typeAhead_.empty();
    case Mode::Report:
      return dismissed_ || hungUp_;
    case Mode::Inactive:
      return quit_ || hungUp_;
  }
  return true;
}

void Console::handleInput(bool wait) {
  actOnTyped();  // typed behind an interrupt
  while (!hungUp_ && !quit_) {
    const KeyStep step = keys_.step(wait && !hasWhatItWaitsFor(), typed_);
    if (step.signals.hangUp) {
      hangUp();
      continue;
    }
    // A report or the inactive console takes no interrupt.
    if (step.signals.interrupt && interruptKeysOn_ && mode_ == Mode::Menu) interruptRun(*this);
    // Whoever stopped the run may have set the terminal's modes and drawn
    // over the screen (a shell's job control does both).
    if (step.signals.continued) screen_.takeModesBack();
    if (step.signals.resized) screen_.followSize();
    if (step.signals.resized || step.signals.continued) repaint();
    if (step.hungUp) {
      hangUp();
      continue;
    }
    if (step.idle) return;
    actOnTyped();
  }
}

// Each character leaves typed_ before it acts: the interrupt raises, and
// what was typed behind it goes to the inactive console.
void Console::actOnTyped() {
  while (typedTaken_ < typed_.size()) actOn(typed_[typedTaken_++]);
  typed_.clear();
  typedTaken_ = 0;
}

void Console::actOn(char typed) {
  switch (mode_) {
    case Mode::Menu:
      if (interruptKeysOn_ && (typed == kInterruptKey || typed == kBreakKey)) interruptRun(*this);
      typeAhead_.push(typed);
      return;
    case Mode::Report:
      if (dismissesReport(typed)) dismissed_ = true;
      return;
    case Mode::Inactive:
      if (typed == kQuitKey) quit_ = true;
      return;
  }
}

// The user closed the terminal, or it went away: the console is gone at
// once. In the menu that is the interrupt; a report or the inactive
// console stops waiting.
void Console::hangUp() {
  hungUp_ = true;
  remove();
  if (mode_ == Mode::Menu) interruptRun(*this);
}

bool Console::showReport(std::string_view caption, std::string_view text) {
  if (state_ != State::Shown) return false;
  hideCaret();
  // Keys typed before the report appeared were meant for the menu; they
  // must not dismiss a report the user has not seen.
  keys_.discardTyped();
  typed_.clear();
  typedTaken_ = 0;
  mode_ = Mode::Report;
  reportCaption_ = caption;
  reportText_ = text;
  dismissed_ = false;
  repaint();
  handleInput(/*wait=*/true);
  mode_ = Mode::Menu;
  if (hungUp_) return false;
  screen_.drawGrid(grid_);
  showFrame();
  return true;
}

void Console::serveUntilClosed() {
  if (state_ != State::Shown) return;
  hideCaret();
  mode_ = Mode::Inactive;
  repaint();
  handleInput(/*wait=*/true);
  remove();
}

void Console::remove() {
  if (state_ != State::Shown) return;
  state_ = State::Removed;
  screen_.giveTerminalBack();
}

void Console::closeConsole() {
  remove();
}

}  // namespace quimbrel
