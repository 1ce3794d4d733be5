#include "console/terminal_console.h"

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

#include "console/held_signals.h"
#include "console/key_intake.h"
#include "console/report_box.h"
#include "console/terminal_rescue.h"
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

constexpr char kInterruptKey = 3;      // Ctrl+C
constexpr char kBreakKey = 28;         // Ctrl+\, the terminal's Ctrl+Break
constexpr char kCloseKey = 4;          // Ctrl+D, closes the inactive console
constexpr int kBlinkingUnderline = 3;  // DECSCUSR caret style
constexpr std::string_view kCloseHint = "  Press Ctrl+D to close.";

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
int firstInView(int cursor, int visible) {
  return cursor <= visible ? 0 : cursor - visible;
}

int visibleRows() {
  return std::min(LINES, kGridRows);
}
int visibleColumns() {
  return std::min(COLS, kGridColumns);
}

void putText(WINDOW* window, int row, int column, std::string_view text, int room) {
  if (room <= 0) return;
  mvwaddnstr(window, row, column, text.data(),
             static_cast<int>(std::min<std::size_t>(text.size(), static_cast<std::size_t>(room))));
}

}  // namespace

TerminalConsole::Curses& TerminalConsole::curses() {
  static Curses state;  // one terminal per process
  return state;
}

TerminalConsole::TerminalConsole() : curses_(&curses()) {}

void TerminalConsole::prepare() {
  setTitle(terminalSafeTitle(ownExecutablePath()));
  typed_.reserve(kMostTypedPerRead);
  installSignalHandlers();
}

TerminalConsole::~TerminalConsole() {
  if (state_ == State::Shown) remove();
}

void TerminalConsole::moveCursor(int16_t column, int16_t row) {
  grid_.moveCursor(column, row);
}

bool TerminalConsole::comeUp() {
  if (state_ == State::Shown) return true;
  if (state_ != State::Prepared) return false;
  state_ = State::Unavailable;
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) return false;

  termios usersModes = {};
  const bool modesKnown = ::tcgetattr(STDIN_FILENO, &usersModes) == 0;
  holdConsoleSignals();  // from here on a save cannot be cut short
  errno = 0;
  curses_->screen = newterm(nullptr, stdout, stdin);
  if (curses_->screen == nullptr) {
    if (errno == ENOMEM) throw std::bad_alloc();  // the console's first memory
    return false;
  }
  set_term(curses_->screen);
  // A terminal that cannot place the cursor cannot show the grid.
  if (const char* place = tigetstr("cup"); place == nullptr || place == (char*)-1) {
    endwin();
    delscreen(curses_->screen);
    curses_->screen = nullptr;
    return false;
  }
  raw();
  noecho();
  nonl();
  typeahead(-1);  // draw every frame whole, even with keys waiting
  curs_set(0);
  curses_->pad = newpad(kGridRows, kGridColumns);
  if (curses_->pad == nullptr) {
    endwin();
    throw std::bad_alloc();  // the memory for the grid's cells
  }
  state_ = State::Shown;
  if (modesKnown) armRescue(usersModes);
  // The new pad is blank, like the grid before the first text; the first
  // frame, at showWritten or waitKey, clears the screen and draws it.
  clearok(curscr, TRUE);

  curses_->titles = takesTitles();
  if (curses_->titles) {
    rescueTitle();
    sendTitle(/*saveUsersTitle=*/true);
  }
  return true;
}

// What endwin would send, made now: a fatal signal's handler cannot ask
// the terminal library.
void TerminalConsole::armRescue(const termios& usersModes) {
  std::array<char, 255> bytes;
  std::size_t length = 0;
  for (const char* capability : {"sgr0", "cnorm", "rmcup"}) {
    const char* value = tigetstr(capability);
    if (value == nullptr || value == (char*)-1) continue;
    length += std::string_view(value).copy(bytes.data() + length, bytes.size() - length);
  }
  armTerminalRescue(usersModes, std::string_view(bytes.data(), length));
}

// In one write (some terminals drop a title that arrives in pieces), and
// without allocating. The user's own title can go onto the terminal's
// title stack first, to come back when the console goes.
void TerminalConsole::sendTitle(bool saveUsersTitle) {
  std::array<char, kTitleCapacity + 16> sequence;
  std::size_t length = 0;
  const auto append = [&](std::string_view part) {
    length += part.copy(sequence.data() + length, sequence.size() - length);
  };
  if (saveUsersTitle) append("\x1b[22;0t");
  append("\x1b]0;");
  append(title());
  append("\x07");
  writeRaw(std::string_view(sequence.data(), length));
}

void TerminalConsole::setTitle(std::string_view title) {
  titleLength_ = std::min(title.size(), kTitleCapacity);
  std::copy_n(title.begin(), titleLength_, titleText_.begin());
  if (state_ == State::Shown && curses_->titles) sendTitle();
}

void TerminalConsole::putCell(int row, int column) {
  mvwaddch(curses_->pad, row, column, shown(grid_.cell(column + 1, row + 1)));
}

void TerminalConsole::putGrid() {
  for (int row = 0; row < kGridRows; ++row) {
    for (int column = 0; column < kGridColumns; ++column) putCell(row, column);
  }
}

// Draws the report box into the part of the grid in view; the grid's own
// cells stay as they are and come back when the box goes.
void TerminalConsole::putReportBox() {
  const int top = firstInView(grid_.row(), visibleRows());
  const int left = firstInView(grid_.column(), visibleColumns());
  const ReportBox box =
      layOutReportBox(reportCaption_, reportText_, visibleColumns(), visibleRows());
  WINDOW* pad = curses_->pad;
  const int x = left + box.left;
  const int inner = box.width - 2;
  for (int i = 0; i < box.rowCount; ++i) {
    const int y = top + box.top + i;
    const ReportBox::Row kind = box.rows[static_cast<std::size_t>(i)];
    if (kind == ReportBox::Row::TopEdge || kind == ReportBox::Row::BottomEdge) {
      const bool topEdge = kind == ReportBox::Row::TopEdge;
      mvwaddch(pad, y, x, topEdge ? ACS_ULCORNER : ACS_LLCORNER);
      mvwhline(pad, y, x + 1, ACS_HLINE, inner);
      if (box.width > 1) mvwaddch(pad, y, x + box.width - 1, topEdge ? ACS_URCORNER : ACS_LRCORNER);
      if (topEdge) {
        putText(pad, y, x + 2, " ", inner - 1);
        putText(pad, y, x + 3, reportCaption_, inner - 3);
        putText(pad, y, x + 3 + static_cast<int>(reportCaption_.size()), " ",
                inner - 3 - static_cast<int>(reportCaption_.size()));
      }
      continue;
    }
    mvwaddch(pad, y, x, ACS_VLINE);
    mvwhline(pad, y, x + 1, ' ', inner);
    if (box.width > 1) mvwaddch(pad, y, x + box.width - 1, ACS_VLINE);
    switch (kind) {
      case ReportBox::Row::Line1:
        // The mark stands beside the report's first row only.
        if (i == 0 || box.rows[static_cast<std::size_t>(i - 1)] != ReportBox::Row::Line1) {
          wattron(pad, A_BOLD);
          putText(pad, y, x + kMarkColumn, ReportBox::kMark, inner - kMarkColumn + 1);
          wattroff(pad, A_BOLD);
        }
        [[fallthrough]];
      case ReportBox::Row::Line2:
      case ReportBox::Row::Line3:
        putText(pad, y, x + kReportTextColumn, box.texts[static_cast<std::size_t>(i)],
                inner - kReportTextColumn + 1);
        break;
      case ReportBox::Row::OkButton: {
        const int button = static_cast<int>(ReportBox::kOkButton.size());
        const int at = std::max(1, (box.width - button) / 2);
        wattron(pad, A_REVERSE);
        putText(pad, y, x + at, ReportBox::kOkButton, inner - at + 1);
        wattroff(pad, A_REVERSE);
        break;
      }
      default:
        break;
    }
  }
}

void TerminalConsole::present() {
  if (state_ != State::Shown) return;
  const int shownRows = visibleRows();
  const int shownColumns = visibleColumns();
  const int top = firstInView(grid_.row(), shownRows);
  const int left = firstInView(grid_.column(), shownColumns);
  wmove(curses_->pad, grid_.row() - 1, grid_.column() - 1);
  pnoutrefresh(curses_->pad, top, left, 0, 0, shownRows - 1, shownColumns - 1);
  if (mode_ == Mode::Inactive) putInactiveNotice();
  doupdate();
}

// Many terminals show no title bar: a row tells the inactive console's
// title and how to close it. It is the row below the grid where there is
// one, else the terminal's last row, which shows one of the grid's rows 20
// to 25: those stay blank for the whole run.
void TerminalConsole::putInactiveNotice() {
  const int row = LINES > kGridRows ? kGridRows : LINES - 1;
  const int length = static_cast<int>(titleLength_);
  wmove(stdscr, row, 0);
  wclrtoeol(stdscr);
  putText(stdscr, row, 0, title(), COLS);
  putText(stdscr, row, length, kCloseHint, COLS - length);
  wnoutrefresh(stdscr);
}

void TerminalConsole::repaintAll() {
  clearok(curscr, TRUE);
  werase(stdscr);
  wnoutrefresh(stdscr);
  if (mode_ == Mode::Report) {
    putGrid();
    putReportBox();
  }
  present();
}

int16_t TerminalConsole::writeText(std::string_view text) {
  if (text.empty()) return 0;
  if (!comeUp()) return io_code::kConsoleNotOpen;
  for (char c : text) {
    const int row = grid_.row() - 1;
    const int column = grid_.column() - 1;
    if (grid_.put(c)) {
      putGrid();
    } else {
      putCell(row, column);
    }
  }
  // One frame for many texts: showWritten or waitKey presents it.
  takeIn(/*wait=*/false);
  return 0;
}

char TerminalConsole::waitKey() {
  if (!comeUp()) interruptRun(*this);  // no terminal: as if it had been closed
  takeIn(/*wait=*/false);
  if (typeAhead_.empty()) {
    if (caretShape_ == CaretShape::NotAsked) {
      caretShape_ = CaretShape::TerminalsOwn;
      const char* style = tigetstr("Ss");
      // tparm gives nothing when it finds no memory; the caret keeps its shape.
      const char* sequence =
          style != nullptr && style != (char*)-1 ? tparm(style, kBlinkingUnderline) : nullptr;
      if (sequence != nullptr) {
        rescueCaretShape();
        writeRaw(sequence);  // not held in stdout's buffer
        caretShape_ = CaretShape::Set;
      }
    }
    curs_set(1);
    caretShown_ = true;
    present();
    takeIn(/*wait=*/true);
    hideCaret();
  }
  return typeAhead_.pop();
}

void TerminalConsole::hideCaret() {
  if (!caretShown_) return;
  caretShown_ = false;
  curs_set(0);
  doupdate();
}

bool TerminalConsole::satisfied() const {
  switch (mode_) {
    case Mode::Menu:
      return !typeAhead_.empty();
    case Mode::Report:
      return dismissed_ || closed_;
    case Mode::Inactive:
      return closed_;
  }
  return true;
}

void TerminalConsole::takeIn(bool wait) {
  acceptTyped();  // typed behind an interrupt
  while (!closed_) {
    const KeyIntake::Step step = intake_.step(wait && !satisfied(), typed_);
    if (step.signals.closed) {
      closedByUser();
      continue;
    }
    // A report or the inactive console takes no interrupt.
    if (step.signals.interrupt && interruptKeysOn_ && mode_ == Mode::Menu) interruptRun(*this);
    // Whoever stopped the run may have set the terminal's modes and drawn
    // over the screen (a shell's job control does both).
    if (step.signals.continued) reset_prog_mode();
    if (step.signals.resized) {
      winsize size = {};
      if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        resize_term(size.ws_row, size.ws_col);
      }
    }
    if (step.signals.resized || step.signals.continued) repaintAll();
    if (step.gone) {
      closedByUser();
      continue;
    }
    if (step.idle) return;
    acceptTyped();
  }
}

// Each character leaves typed_ before it acts: the interrupt raises, and
// what was typed behind it goes to the inactive console.
void TerminalConsole::acceptTyped() {
  while (typedTaken_ < typed_.size()) accept(typed_[typedTaken_++]);
  typed_.clear();
  typedTaken_ = 0;
}

void TerminalConsole::accept(char typed) {
  switch (mode_) {
    case Mode::Menu:
      if (interruptKeysOn_ && (typed == kInterruptKey || typed == kBreakKey)) interruptRun(*this);
      typeAhead_.push(typed);
      return;
    case Mode::Report:
      if (typed == '\r' || typed == '\n' || typed == ' ' || typed == '\x1b') dismissed_ = true;
      return;
    case Mode::Inactive:
      if (typed == kCloseKey) closed_ = true;
      return;
  }
}

// The user closed the console, or the terminal went away: the console is
// gone at once. During the run that is the interrupt; while a report or the
// inactive console is up it ends that wait.
void TerminalConsole::closedByUser() {
  closed_ = true;
  remove();
  if (mode_ == Mode::Menu) interruptRun(*this);
}

bool TerminalConsole::showReport(std::string_view caption, std::string_view text) {
  if (state_ != State::Shown) return false;
  hideCaret();
  // Keys typed before the report appeared were meant for the menu; they
  // must not dismiss a report the user has not seen.
  tcflush(STDIN_FILENO, TCIFLUSH);
  intake_.expire(typed_);
  typed_.clear();
  typedTaken_ = 0;
  mode_ = Mode::Report;
  reportCaption_ = caption;
  reportText_ = text;
  dismissed_ = false;
  repaintAll();
  takeIn(/*wait=*/true);
  mode_ = Mode::Menu;
  if (closed_) return false;
  putGrid();
  present();
  return true;
}

void TerminalConsole::serveUntilClosed() {
  if (state_ != State::Shown) return;
  hideCaret();
  mode_ = Mode::Inactive;
  repaintAll();
  takeIn(/*wait=*/true);
  remove();
}

void TerminalConsole::remove() {
  if (state_ != State::Shown) return;
  state_ = State::Removed;
  disarmTerminalRescue();
  curs_set(1);
  endwin();
  // The terminal's own configured caret shape back (terminfo's reset
  // forces a block instead), and the user's own title.
  if (caretShape_ == CaretShape::Set) writeRaw("\x1b[0 q");
  if (curses_->titles) writeRaw("\x1b[23;0t");
}

void TerminalConsole::closeConsole() {
  remove();
  throw RunEnd{kExitNormal};
}

}  // namespace quimbrel
