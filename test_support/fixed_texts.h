// The program's fixed screen texts as the tests expect them, written down
// here once, apart from the program's own copy: the menu lines, the lines
// the cleaning commands write over it, and the lists' default names. Header-only constants, so
// that the benchmark's floor program can draw the same menu.
#pragma once

#include <array>
#include <string_view>

namespace quimbrel_testing {

struct PlacedText {
  int column;  // of the text's first character, counted from 1
  int row;     // counted from 1
  std::string_view text;
};

// The menu lines in the order they are drawn.
inline constexpr PlacedText kMenuTexts[] = {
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
};

// Indexed by list number less one: the clean line over the list's menu
// line (row 8 + number), the confirmation line after its own key and the
// one after key 5 (row 15 + number), all from column 8. Trailing blanks
// belong to the texts.
inline constexpr std::string_view kCleanTexts[] = {
    "  1  =  Clean + Limpio + Schoon                 ",
    "  2  =  Clean - Limpio - Schoon                 ",
    "  3  =  Clean x Limpio x Schoon                 ",
    "  4  =  Clean : Limpio : Schoon                 ",
};
inline constexpr std::string_view kConfirmTexts[] = {
    "  High Score list of Adding is clean now.     ",
    "  High Score list of Subtracting is clean now.     ",
    "  High Score list of Multiplying is clean now.     ",
    "  High Score list of Dividing is clean now.     ",
};
inline constexpr std::string_view kAllListsConfirmTexts[] = {
    "  High Score list of Adding is clean now.          ",
    "  High Score list of Subtracting is clean now.     ",
    "  High Score list of Multiplying is clean now.     ",
    "  High Score list of Dividing is clean now.        ",
};

using DefaultNames = std::array<std::string_view, 12>;

// The default names of the lists, row 1 first: those of a list's own key
// and those of key 5. Indexed by list number less one. Trailing blanks
// belong to the names.
inline constexpr std::array<DefaultNames, 4> kSingleListNames = {{
    {"Tolvardi ", "Parsik  ", "Wilbrocht  ", "Famorel ", "Kestrumbel ", "Dornick  ", "Vellostrum",
     "Zambirosch", "Gundri  ", "Orbisan ", "Lurio  ", "Snurfel "},
    {"Tolvardi  ", "Parsik  ", "Wilbrocht", "Famorel ", "Kestrumbel", "Dornick ", "Vellostrum ",
     "Zambirosch ", "Gundri ", "Orbisan ", "Lurio ", "Mirto Galbe"},
    {"Tolvardi ", "Parsik ", "Wilbrocht ", "Famorel ", "Kestrumbel ", "Dornick  ", "Vellostrum",
     "Zambirosch ", "Gundri  ", "Orbisan  ", "Lurio ", "Bostel Quan"},
    {"Tolvardi ", "Parsik  ", "Wilbrocht ", "Famorel ", "Kestrumbel ", "Dornick", "Vellostrum",
     "Zambirosch ", "Gundri ", "Orbisan", "Lurio", "Ovo Tremalk"},
}};

inline constexpr std::array<DefaultNames, 4> kAllListsNames = {{
    {"Tolvardi ", "Parsik ", "Wilbrocht", "Famorel", "Kestrumbel", "Dornick", "Vellostrum",
     "Zambirosch ", "Gundri ", "Orbisan", "Lurio ", "Snurfel"},
    {"Tolvardi ", "Parsik ", "Wilbrocht", "Famorel", "Kestrumbel", "Dornick", "Vellostrum ",
     "Zambirosch ", "Gundri   ", "Orbisan  ", "Lurio ", "Ovo Tremalk"},
    {"Tolvardi ", "Parsik   ", "Wilbrocht  ", "Famorel  ", "Kestrumbel ", "Dornick   ",
     "Vellostrum ", "Zambirosch ", "Gundri   ", "Orbisan  ", "Lurio   ", "Mirtol Galbe"},
    {"Tolvardi ", "Parsik   ", "Wilbrocht ", "Famorel  ", "Kestrumbel ", "Dornick   ",
     "Vellostrum ", "Zambirosch ", "Gundri   ", "Orbisan  ", "Lurio   ", "Bostel Quan"},
}};

}  // namespace quimbrel_testing
