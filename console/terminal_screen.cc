#include "console/terminal_screen.h"

#include <curses.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "console/screen_painting.h"
#include "run_control/held_signals.h"
#include "run_control/terminal_rescue.h"
#include "run_control/write_all.h"

namespace quimbrel {
namespace {

constexpr int kBlinkingUnderline = 3;  // DECSCUSR caret style

// Writes straight to the terminal, after whatever curses has buffered; a
// terminal that is gone has nothing to restore.
void writeRaw(std::string_view bytes) {
  std::fflush(stdout);
  writeAll(STDOUT_FILENO, bytes);
}

// The terminals named here ignore or misprint the xterm title sequences.
bool terminalShowsTitles() {
  const char* term = std::getenv("TERM");
  if (term == nullptr) return false;
  const std::string_view name(term);
  return !(name.starts_with("linux") || name.starts_with("dumb") || name.starts_with("vt") ||
           name.starts_with("cons"));
}

const char* capability(const char* name) {
  const char* value = tigetstr(name);
  return value == (char*)-1 ? nullptr : value;
}

int visibleRows() {
  return std::min(LINES, kGridRows);
}
int visibleColumns() {
  return std::min(COLS, kGridColumns);
}

// What endwin would send, made now: a fatal signal's handler cannot ask
// the terminal library.
void prepareRescueScreenExit() {
  std::array<char, 255> bytes;
  std::size_t length = 0;
  for (const char* name : {"sgr0", "cnorm", "rmcup"}) {
    if (const char* value = capability(name)) {
      length += std::string_view(value).copy(bytes.data() + length, bytes.size() - length);
    }
  }
  setRescueScreenExit(std::string_view(bytes.data(), length));
}

// Curses formats each cursor move and attribute change with tparm, which
// takes memory the first time it meets a capability and whenever a result
// is longer than any before. Met here, while there is memory, so that the
// report of running out of it can still be drawn.
void formatEachSequenceOnce() {
  for (const char* name : {"cup", "hpa", "vpa", "cuf", "cub", "cuu", "cud", "ech", "rep", "ich",
                           "dch", "il", "dl", "indn", "rin", "csr"}) {
    if (const char* value = capability(name)) tiparm(value, 1, 1);
  }
  if (const char* value = capability("sgr")) tiparm(value, 1, 1, 1, 1, 1, 1, 1, 1, 1);
}

}  // namespace

bool TerminalScreen::takeTerminal(std::string_view title) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) return false;
  // Before the terminal library starts: it changes the modes at once, and
  // may crash where it finds no memory.
  termios usersModes = {};
  if (::tcgetattr(STDIN_FILENO, &usersModes) == 0) armTerminalRescue(usersModes);
  holdConsoleSignals();  // from here on a save cannot be cut short
  if (!startCurses()) return false;
  showsTitles_ = terminalShowsTitles();
  if (showsTitles_) {
    restoreTitleAtRescue();
    sendTitle(title, /*saveUsersTitle=*/true);
  }
  return true;
}

bool TerminalScreen::startCurses() {
  // The size is the terminal's own, whatever LINES and COLUMNS say.
  use_env(FALSE);
  use_tioctl(TRUE);
  errno = 0;
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) {
    rescueTerminal();  // the modes, which it may have changed before it failed
    if (errno == ENOMEM) throw std::bad_alloc();  // the console's first memory
    return false;
  }
  set_term(screen_);
  // A terminal that cannot place the cursor cannot show the grid.
  if (capability("cup") == nullptr) {
    stopCurses();
    return false;
  }
  formatEachSequenceOnce();
  raw();
  noecho();
  nonl();
  typeahead(-1);  // draw every frame whole, even with keys waiting
  // Hiding the caret is the library's first output, and enters the
  // alternate screen: from here on a crash must leave it.
  prepareRescueScreenExit();
  curs_set(0);
  pad_ = newpad(kGridRows, kGridColumns);
  if (pad_ == nullptr) {
    stopCurses();
    throw std::bad_alloc();  // the memory for the grid's cells
  }
  // The new pad is blank, like the grid before the first text; the first
  // frame clears the screen and draws it.
  clearok(curscr, TRUE);
  return true;
}

// Without the terminal library, which may need memory to do it; nothing
// has been drawn yet. Its memory goes with the process, which ends soon.
void TerminalScreen::stopCurses() {
  rescueTerminal();
  screen_ = nullptr;
}

void TerminalScreen::giveTerminalBack() {
  curs_set(1);
  endwin();
  // The terminal's own configured caret shape back (terminfo's reset
  // forces a block instead), and the user's own title.
  if (caretShape_ == CaretShape::Set) writeRaw("\x1b[0 q");
  if (showsTitles_) writeRaw("\x1b[23;0t");
  disarmTerminalRescue();
}

// In one write (some terminals drop a title that arrives in pieces), and
// without allocating. The user's own title can go onto the terminal's
// title stack first, to come back when the console goes.
void TerminalScreen::sendTitle(std::string_view title, bool saveUsersTitle) {
  std::array<char, kTitleCapacity + 16> sequence;
  std::size_t length = 0;
  const auto append = [&](std::string_view part) {
    length += part.copy(sequence.data() + length, sequence.size() - length);
  };
  if (saveUsersTitle) append("\x1b[22;0t");
  append("\x1b]0;");
  append(title.substr(0, kTitleCapacity));
  append("\x07");
  writeRaw(std::string_view(sequence.data(), length));
}

void TerminalScreen::setTitle(std::string_view title) {
  if (showsTitles_) sendTitle(title, /*saveUsersTitle=*/false);
}

void TerminalScreen::drawCell(const Grid& grid, int column, int row) {
  paintCell(pad_, grid, column, row);
}

void TerminalScreen::drawGrid(const Grid& grid) {
  paintGrid(pad_, grid);
}

void TerminalScreen::drawReportBox(const Grid& grid, std::string_view caption,
                                   std::string_view text) {
  paintReportBox(pad_, grid, caption, text, visibleColumns(), visibleRows());
}

void TerminalScreen::clearAll() {
  clearok(curscr, TRUE);
  werase(stdscr);
  wnoutrefresh(stdscr);
}

// Many terminals show no title bar: the notice row tells the inactive
// console's title and how to quit it. It is the row below the grid where
// there is one, else the terminal's last row, which shows one of the
// grid's rows 20 to 25: those stay blank for the whole run.
void TerminalScreen::showFrame(const Grid& grid, std::string_view noticeTitle,
                               std::string_view noticeHint) {
  const int height = visibleRows();
  const int width = visibleColumns();
  wmove(pad_, grid.row() - 1, grid.column() - 1);
  pnoutrefresh(pad_, firstInView(grid.row(), height), firstInView(grid.column(), width), 0, 0,
               height - 1, width - 1);
  if (!noticeTitle.empty()) {
    paintNotice(stdscr, LINES > kGridRows ? kGridRows : LINES - 1, noticeTitle, noticeHint, COLS);
    wnoutrefresh(stdscr);
  }
  doupdate();
}

void TerminalScreen::showCaret() {
  if (caretShape_ == CaretShape::NotAsked) {
    caretShape_ = CaretShape::TerminalsOwn;
    const char* style = capability("Ss");
    // tparm gives nothing when it finds no memory; the caret keeps its shape.
    const char* sequence = style != nullptr ? tparm(style, kBlinkingUnderline) : nullptr;
    if (sequence != nullptr) {
      restoreCaretShapeAtRescue();
      writeRaw(sequence);  // not held in stdout's buffer
      caretShape_ = CaretShape::Set;
    }
  }
  curs_set(1);
  caretShown_ = true;
}

void TerminalScreen::hideCaret() {
  if (!caretShown_) return;
  caretShown_ = false;
  curs_set(0);
  doupdate();
}

void TerminalScreen::takeModesBack() {
  reset_prog_mode();
}

void TerminalScreen::followSize() {
  winsize size = {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resize_term(size.ws_row, size.ws_col);
  }
}

}  // namespace quimbrel
