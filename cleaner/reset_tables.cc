/*
 * Builds the default tables at compile time and copies a chosen one into a record in memory. A
 * caller fetches a table with singleListTable or allListsTable and passes it to resetList along
 * with the list to fill. resetList does not check that table and list belong together, and saving
 * the record is left to the caller.
 */
#include "cleaner/reset_tables.h"

#include <cstddef>

namespace quimbrel {
namespace {

using Names = std::array<std::string_view, kEntriesPerList>;

// Scores run 12 down to 1 and extra is 1 in every row of every table.
constexpr ResetTable makeTable(const Names& names) {
  // Giving makeTable fewer than twelve names still compiles and leaves the last ones empty, so
  // count them when editing a table.
  ResetTable table{};
  for (std::size_t row = 0; row < kEntriesPerList; ++row) {
    // Row 0 gets 12 - 0 = 12 and row 11 gets 12 - 11 = 1. The cast is needed because braces do not
    // allow narrowing from size_t.
    table[row] = ResetRow{static_cast<uint16_t>(kEntriesPerList - row), names[row], 1};
  }
  return table;
}

// Indexed by ListKind. Trailing blanks are deliberate and differ between
// the two tables of a list.
constexpr std::array<ResetTable, 4> kSingleListTables = {
    makeTable({"Tolvardi ", "Parsik  ", "Wilbrocht  ", "Famorel ", "Kestrumbel ", "Dornick  ",
               "Vellostrum", "Zambirosch", "Gundri  ", "Orbisan ", "Lurio  ", "Snurfel "}),
    makeTable({"Tolvardi  ", "Parsik  ", "Wilbrocht", "Famorel ", "Kestrumbel", "Dornick ",
               "Vellostrum ", "Zambirosch ", "Gundri ", "Orbisan ", "Lurio ", "Mirto Galbe"}),
    makeTable({"Tolvardi ", "Parsik ", "Wilbrocht ", "Famorel ", "Kestrumbel ", "Dornick  ",
               "Vellostrum", "Zambirosch ", "Gundri  ", "Orbisan  ", "Lurio ", "Bostel Quan"}),
    makeTable({"Tolvardi ", "Parsik  ", "Wilbrocht ", "Famorel ", "Kestrumbel ", "Dornick",
               "Vellostrum", "Zambirosch ", "Gundri ", "Orbisan", "Lurio", "Ovo Tremalk"}),
};

// Same index order as above, but the names are not interchangeable: the first list ends in
// "Snurfel" here and "Snurfel " there, and in the other three the last name differs in more than
// blanks.
constexpr std::array<ResetTable, 4> kAllListsTables = {
    makeTable({"Tolvardi ", "Parsik ", "Wilbrocht", "Famorel", "Kestrumbel", "Dornick",
               "Vellostrum", "Zambirosch ", "Gundri ", "Orbisan", "Lurio ", "Snurfel"}),
    makeTable({"Tolvardi ", "Parsik ", "Wilbrocht", "Famorel", "Kestrumbel", "Dornick",
               "Vellostrum ", "Zambirosch ", "Gundri   ", "Orbisan  ", "Lurio ", "Ovo Tremalk"}),
    makeTable({"Tolvardi ", "Parsik   ", "Wilbrocht  ", "Famorel  ", "Kestrumbel ", "Dornick   ",
               "Vellostrum ", "Zambirosch ", "Gundri   ", "Orbisan  ", "Lurio   ", "Mirtol Galbe"}),
    makeTable({"Tolvardi ", "Parsik   ", "Wilbrocht ", "Famorel  ", "Kestrumbel ", "Dornick   ",
               "Vellostrum ", "Zambirosch ", "Gundri   ", "Orbisan  ", "Lurio   ", "Bostel Quan"}),
};

}  // namespace

// The subscript is unchecked, so kind must convert to 0 to 3. The reference is to a constant that
// lasts for the whole run.
const ResetTable& singleListTable(ListKind kind) {
  return kSingleListTables[static_cast<std::size_t>(kind)];
}

const ResetTable& allListsTable(ListKind kind) {
  return kAllListsTables[static_cast<std::size_t>(kind)];
}

void resetList(ScoreRecord& record, ListKind kind, const ResetTable& table) {
  ScoreList& list = record.list(kind);
  for (std::size_t row = 0; row < kEntriesPerList; ++row) {
    ScoreEntry& entry = list.entries[row];
    entry.score.set(table[row].score);
    // A shorter name leaves old characters behind it: "Snurfel" over "Snurfel " sets length 7 and
    // keeps the blank at position 8.
    assignName(entry, table[row].name);
    entry.extra.set(table[row].extra);
  }
}

}  // namespace quimbrel
