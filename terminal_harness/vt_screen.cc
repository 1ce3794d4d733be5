/*
 * Runs a program's output through the input filter into libvterm and reads the resulting grid back
 * as text, attribute marks and cursor state. Cell contents and the cursor's position are asked of
 * libvterm on each call. The title, the alternate screen and the cursor's visibility are instead
 * recorded in Vt as libvterm reports them through setTermProp while write runs, so the getters
 * tell the state after the last write.
 */
#include "terminal_harness/vt_screen.h"

#include <vterm.h>

#include "terminal_harness/vt_input_filter.h"

namespace terminal_harness {

std::ostream& operator<<(std::ostream& out, const CursorState& cursor) {
  return out << "column " << cursor.column << ", row " << cursor.row << ", "
             << (cursor.visible ? "visible" : "hidden");
}

namespace detail {

// Owns the libvterm instance and what its callback has recorded. libvterm holds this object's
// address as the callback's user pointer, so the object must stay where it is: hence no copying,
// and a unique_ptr in VtScreen.
struct VtScreen::Vt {
  VTerm* term = nullptr;
  VtInputFilter input;
  VTermScreen* screen = nullptr;
  std::string title;
  bool altScreen = false;
  bool altScreenEntered = false;
  bool cursorVisible = true;
  int cursorShowings = 0;

  Vt(int rows, int columns) {
    term = vterm_new(rows, columns);
    vterm_set_utf8(term, 1);
    screen = vterm_obtain_screen(term);
    vterm_screen_enable_altscreen(screen, 1);
    // Static because libvterm keeps the pointer to this table and does not copy it.
    static const VTermScreenCallbacks callbacks = {
        .damage = nullptr,
        .moverect = nullptr,
        .movecursor = nullptr,
        .settermprop = &Vt::setTermProp,
        .bell = nullptr,
        .resize = nullptr,
        .sb_pushline = nullptr,
        .sb_popline = nullptr,
    };
    vterm_screen_set_callbacks(screen, &callbacks, this);
    // The screen must be reset before its first use; with the callbacks already set, properties
    // reported during the reset are recorded too.
    vterm_screen_reset(screen, 1);
  }
  // Frees the screen as well, which belongs to the terminal.
  ~Vt() { vterm_free(term); }
  Vt(const Vt&) = delete;
  Vt& operator=(const Vt&) = delete;

  // Returning 1 accepts the change, also for properties not recorded here; on 0 libvterm would
  // treat it as refused.
  static int setTermProp(VTermProp prop, VTermValue* value, void* user) {
    Vt& vt = *static_cast<Vt*>(user);
    switch (prop) {
      case VTERM_PROP_TITLE:
        // libvterm 0.1: the whole title as one NUL-terminated string.
        vt.title = value->string != nullptr ? value->string : "";
        break;
      case VTERM_PROP_ALTSCREEN:
        vt.altScreen = value->boolean != 0;
        vt.altScreenEntered = vt.altScreenEntered || vt.altScreen;
        break;
      case VTERM_PROP_CURSORVISIBLE:
        // Only a change from hidden counts: a program that shows an already visible cursor adds
        // nothing.
        if (value->boolean != 0 && !vt.cursorVisible) ++vt.cursorShowings;
        vt.cursorVisible = value->boolean != 0;
        break;
      default:
        break;
    }
    return 1;
  }
};

namespace {

// Picks the length by the size of the code point, then spreads its bits six to a continuation
// byte: U+2500 takes the third branch and becomes E2 94 80.
void appendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

VtScreen::VtScreen(int rows, int columns) : vt_(std::make_unique<Vt>(rows, columns)) {}
// Defined here, where Vt is complete, since unique_ptr needs the whole type to delete it.
VtScreen::~VtScreen() = default;

void VtScreen::write(std::string_view bytes) {
  const std::string shown = vt_->input.feed(bytes);
  vterm_input_write(vt_->term, shown.data(), shown.size());
}

void VtScreen::resize(int rows, int columns) {
  vterm_set_size(vt_->term, rows, columns);
}

// The caret takes the place of the character under a visible cursor, so that character is not in
// the text. A wide character fills two cells but is written once, which leaves its row with fewer
// characters than columns.
std::string VtScreen::text() const {
  int rows = 0;
  int columns = 0;
  vterm_get_size(vt_->term, &rows, &columns);
  const CursorState at = cursor();
  std::string text;
  for (int row = 0; row < rows; ++row) {
    if (row > 0) text += '\n';
    for (int column = 0; column < columns; ++column) {
      if (at.visible && at.row == row + 1 && at.column == column + 1) {
        text += '^';
        continue;
      }
      VTermScreenCell cell = {};
      vterm_screen_get_cell(vt_->screen, VTermPos{row, column}, &cell);
      if (cell.chars[0] == static_cast<uint32_t>(-1)) continue;  // right half of a wide one
      if (cell.chars[0] == 0) {
        text += ' ';
        continue;
      }
      // A cell may hold a base character with combining ones after it; a zero ends the list unless
      // the cell is full.
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
        appendUtf8(text, cell.chars[i]);
      }
    }
    text += '|';
  }
  return text;
}

// libvterm counts from 0, CursorState from 1.
CursorState VtScreen::cursor() const {
  VTermPos pos = {};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_->term), &pos);
  return {pos.col + 1, pos.row + 1, vt_->cursorVisible};
}

const std::string& VtScreen::title() const {
  return vt_->title;
}
bool VtScreen::altScreenActive() const {
  return vt_->altScreen;
}
bool VtScreen::altScreenEverEntered() const {
  return vt_->altScreenEntered;
}

int VtScreen::cursorShowings() const {
  return vt_->cursorShowings;
}

// Unlike text(), this ignores the cursor: the cell under it still gives its own mark.
std::string VtScreen::attributes() const {
  int rows = 0;
  int columns = 0;
  vterm_get_size(vt_->term, &rows, &columns);
  std::string marks;
  for (int row = 0; row < rows; ++row) {
    if (row > 0) marks += '\n';
    for (int column = 0; column < columns; ++column) {
      VTermScreenCell cell = {};
      vterm_screen_get_cell(vt_->screen, VTermPos{row, column}, &cell);
      if (cell.chars[0] == static_cast<uint32_t>(-1)) continue;  // right half of a wide one
      const bool bold = cell.attrs.bold != 0;
      const bool reverse = cell.attrs.reverse != 0;
      marks += bold && reverse ? 'R' : reverse ? 'r' : bold ? 'b' : ' ';
    }
    marks += '|';
  }
  return marks;
}

}  // namespace detail
}  // namespace terminal_harness
