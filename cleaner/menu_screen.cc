/*
 * Holds the menu's texts and picks the line for a list by using its ListKind as an array index.
 * The three arrays of lines must therefore stay in ListKind order.
 */
#include "cleaner/menu_screen.h"

#include <cstddef>

namespace quimbrel {

// The rows of the four list lines, 9 to 12, must agree with listLineRow, which puts the clean line
// over them: Adding is 8 + 1 = 9.
const std::array<ScreenLine, 10> kMenuLines = {{
    {1, 2, "  With this program you can \"clean\" the High Score Lists Quimbrel 3.1"},
    {1, 3, "  -------------------------------------------------------------------"},
    {8, 5, "  Choose the list you want to clean.."},
    {8, 6, "  Elige la lista que quieres limpiar.."},
    {8, 9, "  1  =  Adding + Sumar + Optellen"},
    {8, 10, "  2  =  Subtracting - Restar - Aftrekken"},
    {8, 11, "  3  =  Multiplying x Multiplicar x Vermenig."},
    {8, 12, "  4  =  Dividing : Dividir : Delen"},
    {8, 13, "  5  =  All Lists Todo Alles "},
    {8, 14, "  9  =  Exit"},
}};

namespace {

// The trailing blanks wipe out what the clean line replaces: the Multiplying menu line has 45
// characters, these have 48.
constexpr std::array<std::string_view, 4> kCleanLines = {
    "  1  =  Clean + Limpio + Schoon                 ",
    "  2  =  Clean - Limpio - Schoon                 ",
    "  3  =  Clean x Limpio x Schoon                 ",
    "  4  =  Clean : Limpio : Schoon                 ",
};

constexpr std::array<std::string_view, 4> kConfirmLines = {
    "  High Score list of Adding is clean now.     ",
    "  High Score list of Subtracting is clean now.     ",
    "  High Score list of Multiplying is clean now.     ",
    "  High Score list of Dividing is clean now.     ",
};

// Padded to one width, unlike kConfirmLines, where five blanks follow each text: Adding has 46
// characters there and 51 here.
constexpr std::array<std::string_view, 4> kAllListsConfirmLines = {
    "  High Score list of Adding is clean now.          ",
    "  High Score list of Subtracting is clean now.     ",
    "  High Score list of Multiplying is clean now.     ",
    "  High Score list of Dividing is clean now.        ",
};

// No range check: `kind` must be one of the four lists, or the lookups below read outside their
// arrays.
constexpr std::size_t index(ListKind kind) {
  return static_cast<std::size_t>(kind);
}

}  // namespace

std::string_view cleanLine(ListKind kind) {
  return kCleanLines[index(kind)];
}
std::string_view confirmLine(ListKind kind) {
  return kConfirmLines[index(kind)];
}
std::string_view allListsConfirmLine(ListKind kind) {
  return kAllListsConfirmLines[index(kind)];
}

}  // namespace quimbrel
