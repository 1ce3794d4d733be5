// The terminal's screen as a user would see it: libvterm behind the input
// filter, read back as text. Internal to the harness; TerminalSession feeds
// it the program's output.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace terminal_harness {

struct CursorState {
  int column = 1;  // counted from 1, like the screen block's columns
  int row = 1;
  bool visible = true;

  bool operator==(const CursorState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const CursorState& cursor);

namespace detail {

class VtScreen {
 public:
  VtScreen(int rows, int columns);
  ~VtScreen();
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  // Takes what the program wrote next, in pieces as they were read.
  void write(std::string_view bytes);
  // The new size, as a terminal emulator takes it; later output is shown at it.
  void resize(int rows, int columns);

  // The screen block of terminal_session.h, without framing newlines.
  std::string text() const;
  // The same block of attribute marks, one per cell: ' ' plain, 'b' bold,
  // 'r' reverse video, 'R' both; the right half of a wide character has
  // none, as in text().
  std::string attributes() const;
  CursorState cursor() const;
  // The title set last (OSC 0 or 2); empty if none.
  const std::string& title() const;
  bool altScreenActive() const;
  bool altScreenEverEntered() const;
  // How many times the cursor went from hidden to visible.
  int cursorShowings() const;

 private:
  struct Vt;
  std::unique_ptr<Vt> vt_;
};

}  // namespace detail
}  // namespace terminal_harness
