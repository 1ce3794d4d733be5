// The menu's fixed texts and where they stand on the 80 x 25 grid. Columns
// and rows count from 1. Every text is written exactly as it stands here,
// leading and trailing blanks included.
#pragma once

#include <array>
#include <string_view>

#include "score_file/score_record.h"

namespace quimbrel {

struct ScreenLine {
  int column;
  int row;
  std::string_view text;
};

// The menu, in drawing order; the banner comes first.
extern const std::array<ScreenLine, 10> kMenuLines;

// Where the cursor waits for a key. Nothing is ever written there.
inline constexpr int kPromptColumn = 8;
inline constexpr int kPromptRow = 20;

// Cleaning lines start in this column: the clean line over the list's menu
// line (row 8 + list number), the confirmation line in row 15 + number.
inline constexpr int kCommandColumn = 8;
constexpr int listLineRow(ListKind kind) {
  return 8 + listNumber(kind);
}
constexpr int confirmationRow(ListKind kind) {
  return 15 + listNumber(kind);
}

// 48 characters: covers the longest list line it replaces.
std::string_view cleanLine(ListKind kind);
// After the list's own key 1 to 4.
std::string_view confirmLine(ListKind kind);
// After key 5; all four are 51 characters long.
std::string_view allListsConfirmLine(ListKind kind);

// The keys the menu acts on: ESC and the digits 1 to 5 and 9.
inline constexpr std::string_view kMenuKeys =
    "\x1b"
    "123459";

}  // namespace quimbrel
