// The screen the program must show, worked out here from the fixed texts
// of fixed_texts.h without the program's own code: the 80 x 25 grid with the menu, the lines
// that the cleaning commands write over it, and the part of the grid that
// terminals of other sizes show.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace quimbrel_testing {

inline constexpr int kGridColumns = 80;
inline constexpr int kGridRows = 25;
inline constexpr int kPromptColumn = 8;
inline constexpr int kPromptRow = 20;

class GridModel {
 public:
  // The grid with the menu drawn, nothing cleaned yet.
  GridModel();

  // What command key 1 to 5 writes: the clean line of its list (of every
  // list for 5) from column 8 in rows 9 to 12, and the confirmation line in
  // rows 16 to 19. Other keys write nothing.
  void command(char key);

  // The whole grid as a screen block (see terminal_session.h), with '^' at
  // the prompt when the caret shows there, and `notice` in its last row.
  std::string block(bool caretShown, std::string_view notice = {}) const;

  // What a terminal of `columns` x `rows` shows: the part of the grid that
  // holds the prompt's cell, as near the grid's top left as it can be
  // (the prompt in the last row or column in view when it lies beyond),
  // blank beyond the grid; and `notice` in the row under the grid when the
  // terminal has rows to spare, else in its last row.
  std::string view(int columns, int rows, bool caretShown, std::string_view notice = {}) const;

 private:
  void write(int column, int row, std::string_view text);

  std::array<std::string, kGridRows> rows_;
};

// The screen after the command keys `keys`, the caret waiting at the
// prompt, on a terminal of `columns` x `rows`.
std::string gridAfter(std::string_view keys, int columns = kGridColumns, int rows = kGridRows);

}  // namespace quimbrel_testing
