// What the menu needs of its console: an 80 x 25 grid of single-byte
// characters with a cursor, a type-ahead of typed characters, and an
// interrupt. Columns and rows count from 1.
#pragma once

#include <cstdint>
#include <string_view>

namespace quimbrel {

inline constexpr int kGridColumns = 80;
inline constexpr int kGridRows = 25;
inline constexpr std::size_t kTypeAheadCapacity = 64;

class TextConsole {
 public:
  virtual ~TextConsole() = default;

  // Sets the cursor, clamped to the grid. Draws nothing, does not bring the
  // console up, cannot fail.
  virtual void moveCursor(int16_t column, int16_t row) = 0;

  // Writes each character into the cell at the cursor and moves it right;
  // past column 80 to column 1 of the next row, past row 25 the grid scrolls
  // up by one. The first text with characters brings the console up. An
  // empty text does nothing at all. Returns 0, or 105 when the console is
  // not open for output (then nothing is written). After a text with
  // characters, takes in typed keys and acts on the interrupt. The screen
  // may show the text only at the next showWritten or waitKey.
  virtual int16_t writeText(std::string_view text) = 0;

  // Puts everything written so far on the screen, in one frame. waitKey
  // does this too; the menu calls it before each save, so that a command's
  // lines are shown before its file is written.
  virtual void showWritten() = 0;

  // Returns the oldest typed character, waiting with the caret shown at the
  // cursor while none is there. Never echoes. Ends only with a character or
  // through the interrupt, which raises RunEnd{kExitInterrupt}.
  virtual char waitKey() = 0;

  // Removes the console; the menu then returns, and the run ends as work
  // that returns does, with exit code 0 (runner/end_run.h). Raises
  // nothing: unwinding would read its tables into memory at the very end.
  virtual void closeConsole() = 0;
};

}  // namespace quimbrel
