#include "console/terminal_console.h"

#include <curses.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "console/held_signals.h"
#include "console/title_text.h"
#include "run_control/io_failure.h"
#include "run_control/own_executable.h"

namespace quimbrel {

struct TerminalConsole::Curses {
  SCREEN* screen = nullptr;
  WINDOW* pad = nullptr;
  bool titles = false;  // the terminal takes the window-title sequences
};

namespace {

constexpr char kInterruptKey = 3;     // Ctrl+C
constexpr char kBreakKey = 28;        // Ctrl+\, the terminal's Ctrl+Break
constexpr int kBlinkingUnderline = 3;  // DECSCUSR cursor style

// Writes straight to the terminal, after whatever curses has buffered.
void writeRaw(std::string_view bytes) {
  std::fflush(stdout);
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the terminal is gone; nothing to restore on it
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Terminals that ignore or misprint the xterm title sequences.
bool takesTitles() {
  const char* term = std::getenv("TERM");
  if (term == nullptr) return false;
  const std::string_view name(term);
  return !(name.starts_with("linux") || name.starts_with("dumb") || name.starts_with("vt") ||
           name.starts_with("cons"));
}

chtype shown(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && byte < 0x7F ? byte : '?';
}

// The first row or column of the grid in view: the grid's own first one
// whenever the cursor fits, otherwise the one that puts the cursor last.
int firstInView(int cursor, int visible) { return cursor <= visible ? 0 : cursor - visible; }

}  // namespace

TerminalConsole::TerminalConsole() : curses_(std::make_unique<Curses>()) {
  for (auto& row : grid_) row.fill(' ');
  title_ = terminalSafeTitle(ownExecutablePath());
  holdConsoleSignals();
}

TerminalConsole::~TerminalConsole() {
  if (state_ == State::Shown) remove();
}

void TerminalConsole::moveCursor(int16_t column, int16_t row) {
  column_ = std::clamp<int>(column, 1, kGridColumns);
  row_ = std::clamp<int>(row, 1, kGridRows);
}

bool TerminalConsole::comeUp() {
  if (state_ == State::Shown) return true;
  if (state_ != State::Prepared) return false;
  state_ = State::Unavailable;
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) return false;

  curses_->screen = newterm(nullptr, stdout, stdin);
  if (curses_->screen == nullptr) return false;
  set_term(curses_->screen);
  raw();
  noecho();
  nonl();
  typeahead(-1);  // draw every frame whole, even with keys waiting
  curs_set(0);
  curses_->pad = newpad(kGridRows, kGridColumns);
  if (curses_->pad == nullptr) {
    endwin();
    delscreen(curses_->screen);
    throw std::bad_alloc();
  }
  state_ = State::Shown;
  for (int row = 0; row < kGridRows; ++row) {
    for (int column = 0; column < kGridColumns; ++column) putCell(row, column);
  }
  repaintAll();

  curses_->titles = takesTitles();
  if (curses_->titles) {
    // Save the user's title on the terminal's title stack, then set ours.
    writeRaw("\x1b[22;0t\x1b]0;" + title_ + "\x07");
  }
  return true;
}

void TerminalConsole::putCell(int row, int column) {
  mvwaddch(curses_->pad, row, column, shown(grid_[row][column]));
}

void TerminalConsole::present() {
  if (state_ != State::Shown) return;
  const int visibleRows = std::min(LINES, kGridRows);
  const int visibleColumns = std::min(COLS, kGridColumns);
  const int top = firstInView(row_, visibleRows);
  const int left = firstInView(column_, visibleColumns);
  wmove(curses_->pad, row_ - 1, column_ - 1);
  pnoutrefresh(curses_->pad, top, left, 0, 0, visibleRows - 1, visibleColumns - 1);
  doupdate();
}

void TerminalConsole::repaintAll() {
  clearok(curscr, TRUE);
  werase(stdscr);
  wnoutrefresh(stdscr);
  present();
}

int16_t TerminalConsole::writeText(std::string_view text) {
  if (text.empty()) return 0;
  if (!comeUp()) return io_code::kConsoleNotOpen;
  for (char c : text) {
    grid_[row_ - 1][column_ - 1] = c;
    putCell(row_ - 1, column_ - 1);
    if (++column_ > kGridColumns) {
      column_ = 1;
      if (++row_ > kGridRows) {
        row_ = kGridRows;
        std::move(grid_.begin() + 1, grid_.end(), grid_.begin());
        grid_.back().fill(' ');
        for (int row = 0; row < kGridRows; ++row) {
          for (int column = 0; column < kGridColumns; ++column) putCell(row, column);
        }
      }
    }
  }
  present();
  takeIn(/*wait=*/false);
  return 0;
}

char TerminalConsole::waitKey() {
  if (!comeUp()) closedByUser();  // no terminal: no key can ever come
  takeIn(/*wait=*/false);
  if (typeAhead_.empty()) {
    if (!caretShapeSet_) {
      caretShapeSet_ = true;
      if (const char* style = tigetstr("Ss"); style != nullptr && style != (char*)-1) {
        putp(tparm(style, kBlinkingUnderline));
      }
    }
    curs_set(1);
    caretShown_ = true;
    present();
    takeIn(/*wait=*/true);
    hideCaret();
  }
  const char key = typeAhead_.front();
  typeAhead_.pop_front();
  return key;
}

void TerminalConsole::hideCaret() {
  if (!caretShown_) return;
  caretShown_ = false;
  curs_set(0);
  doupdate();
}

void TerminalConsole::takeIn(bool wait) {
  std::vector<char> typed;
  for (;;) {
    int timeoutMs = 0;
    if (decoder_.pending()) {
      timeoutMs = kEscapeDelayMs;
    } else if (wait && typeAhead_.empty()) {
      timeoutMs = -1;
    }
    pollfd input = {STDIN_FILENO, POLLIN, 0};
    HeldSignals arrived;
    const int ready = pollTakingSignals(&input, 1, timeoutMs, arrived);
    if (arrived.closed) closedByUser();
    if (arrived.interrupt) interruptRun();
    if (arrived.resized) {
      winsize size = {};
      if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        resize_term(size.ws_row, size.ws_col);
      }
      repaintAll();
    }
    if (ready < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      closedByUser();
    }
    if (ready == 0) {
      if (!decoder_.pending()) return;
      decoder_.expire(typed);
    } else if ((input.revents & POLLIN) != 0) {
      unsigned char bytes[256];
      const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) closedByUser();  // the terminal went away
      for (ssize_t i = 0; i < n; ++i) decoder_.feed(bytes[i], typed);
    } else {
      closedByUser();  // hang-up or error on the terminal
    }
    for (char c : typed) accept(c);
    typed.clear();
  }
}

void TerminalConsole::accept(char typed) {
  if (typed == kInterruptKey || typed == kBreakKey) interruptRun();
  if (typeAhead_.size() < kTypeAheadCapacity) typeAhead_.push_back(typed);
}

void TerminalConsole::closedByUser() {
  if (state_ == State::Shown) remove();
  interruptRun();
}

void TerminalConsole::remove() {
  if (state_ != State::Shown) return;
  state_ = State::Removed;
  curs_set(1);
  endwin();
  // The terminal's own configured caret shape back (terminfo's reset
  // forces a block instead), and the user's own title.
  if (caretShapeSet_) writeRaw("\x1b[0 q");
  if (curses_->titles) writeRaw("\x1b[23;0t");
}

void TerminalConsole::closeConsole() {
  remove();
  endRun(kExitNormal);
}

}  // namespace quimbrel
