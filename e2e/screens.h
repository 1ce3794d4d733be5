// The screens the user sees, as blocks for TerminalSession::expectScreen:
// each row's text followed by '|' ("|*N": N such rows), the caret shown as
// '^', bold and reverse video marked. The menu takes
// the grid's rows 1 to 14; commands write their clean lines over rows 9 to
// 12 and their confirmation lines into rows 16 to 19, all from column 8.
#pragma once

#include <string>
#include <string_view>

#include "test_support/grid_model.h"

namespace quimbrel_e2e {

// `screen` as it shows with the caret hidden: no cell holds '^'.
inline std::string withoutCaret(std::string_view screen) {
  std::string hidden(screen);
  for (char& c : hidden) {
    if (c == '^') c = ' ';
  }
  return hidden;
}

// `screen` with one more row at its bottom that shows `text`, filled with
// blanks or cut to the width of the screen's first row.
inline std::string withRowBelow(std::string_view screen, std::string_view text) {
  const std::size_t start = screen.starts_with('\n') ? 1 : 0;
  const std::size_t width = screen.find('|', start) - start;
  std::string row(text.substr(0, width));
  row.resize(width, ' ');
  std::string longer(screen);
  if (!longer.ends_with('\n')) longer += '\n';
  return longer + row + "|\n";
}

// `screen` with its last row showing `text` in place of what it held,
// filled with blanks or cut to the width of the screen: where the inactive
// console's notice goes on a terminal without a row below the grid.
inline std::string withLastRow(std::string_view screen, std::string_view text) {
  std::string shorter(screen);
  if (shorter.ends_with('\n')) shorter.pop_back();
  const std::size_t lastRow = shorter.rfind('\n');
  const std::size_t start = lastRow == std::string::npos ? 0 : lastRow + 1;
  // A run of rows written once ("|*N") gives up one of its rows.
  const std::size_t repeat = shorter.find("|*", start);
  if (repeat != std::string::npos) {
    const int times = std::stoi(shorter.substr(repeat + 2)) - 1;
    shorter.resize(repeat + 1);
    if (times > 1) {
      shorter += '*';
      shorter += std::to_string(times);
    }
    return withRowBelow(shorter, text);
  }
  shorter.resize(start);
  return withRowBelow(shorter, text);
}

// clang-format off
// The menu as drawn, the caret waiting at column 8, row 20.
inline constexpr std::string_view kMenu = R"(
                                                                                |
  With this program you can "clean" the High Score Lists Quimbrel 3.1           |
  -------------------------------------------------------------------           |
                                                                                |
         Choose the list you want to clean..                                    |
         Elige la lista que quieres limpiar..                                   |
                                                                                |*2
         1  =  Adding + Sumar + Optellen                                        |
         2  =  Subtracting - Restar - Aftrekken                                 |
         3  =  Multiplying x Multiplicar x Vermenig.                            |
         4  =  Dividing : Dividir : Delen                                       |
         5  =  All Lists Todo Alles                                             |
         9  =  Exit                                                             |
                                                                                |*5
       ^                                                                        |
                                                                                |*5
)";

// After 1: the adding list is clean.
inline const std::string kAfter1 = quimbrel_testing::gridAfter("1");

// After 2: the subtracting list is clean.
inline const std::string kAfter2 = quimbrel_testing::gridAfter("2");

// After 3: the multiplying list is clean.
inline const std::string kAfter3 = quimbrel_testing::gridAfter("3");

// After 4: the dividing list is clean.
inline const std::string kAfter4 = quimbrel_testing::gridAfter("4");

// After 1 and then 2.
inline const std::string kAfter1And2 = quimbrel_testing::gridAfter("12");

// After 1, 2 and 4.
inline const std::string kAfter1And2And4 = quimbrel_testing::gridAfter("124");

// After 5, whatever ran before it: all four clean lines, all four
// all-lists confirmation lines.
inline const std::string kAfter5 = quimbrel_testing::gridAfter("5");

// After 1 with a save that failed for want of room: the failure report in
// its box over the grid, which shows the clean and the confirmation line.
// The caret is hidden while the box is up.
inline constexpr std::string_view kReportOverAfter1 = R"(
                                                                                |
  With this program you can "clean" the High Score Lists Quimbrel 3.1           |
  -------------------------------------------------------------------           |
                                                                                |
         Choose the list you want to clean..                                    |
         Elige la lista que quieres limpiar..                                   |
                                                                                |*2
         1  =  Cl┌─ Application Error ───────────────────────┐                  |
         2  =  Su│                                           │                  |
         3  =  Mu│  {b:(X)}  Exception EInOutError in            │                  |
         4  =  Di│       module quimbrel-clean at 0001:0009. │                  |
         5  =  Al│       Disk full.                          │                  |
         9  =  Ex│                                           │                  |
                 │                 {r:[  OK  ]}                  │                  |
         High Sco└───────────────────────────────────────────┘                  |
                                                                                |*9
)";

// clang-format on
// kReportOverAfter1 with another location ("0001:0005") and message
// ("File access denied.") in the box.
inline std::string reportOverAfter1(std::string_view location, std::string_view message) {
  constexpr std::size_t kMessageRoom = 36;  // from the message's column to the frame
  std::string screen(kReportOverAfter1);
  screen.replace(screen.find("0001:0009"), location.size(), location);
  std::string padded(message);
  padded.resize(kMessageRoom, ' ');
  screen.replace(screen.find("Disk full."), kMessageRoom, padded);
  return screen;
}
// clang-format off

// The menu on a terminal of 40 x 12: the part of the grid that holds the
// caret (column 8, row 20) nearest the top left, grid columns 1 to 40 and
// rows 9 to 20.
inline const std::string kMenuAt40x12 = quimbrel_testing::gridAfter("", 40, 12);

// clang-format on

}  // namespace quimbrel_e2e
