// The built-in default lists that a cleaning command writes into the record.
// Each list has two tables: the one its own menu key applies, and the one
// that key 5 (all lists) applies. Both carry the scores 12 down to 1 and
// extra 1; they differ in the names, mostly in trailing blanks, which are
// part of the name and stored with it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "score_file/score_record.h"

namespace quimbrel {

struct ResetRow {
  uint16_t score;
  std::string_view name;  // at most 20 characters
  uint16_t extra;
};

// Row 1 goes to entry 1, row 12 to entry 12.
using ResetTable = std::array<ResetRow, kEntriesPerList>;

// The table that the list's own menu key (1 to 4) applies.
const ResetTable& singleListTable(ListKind kind);

// The table that the all-lists command (key 5) applies to the list.
const ResetTable& allListsTable(ListKind kind);

// Writes `table` into the list `kind` of the record: each entry's score and
// extra (both bytes), and its name through assignName, so the characters
// behind a shorter new name keep what they held. Nothing else changes.
void resetList(ScoreRecord& record, ListKind kind, const ResetTable& table);

}  // namespace quimbrel
