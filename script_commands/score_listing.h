// What the four lists of a record hold, as text for people and as JSON for
// scripts. Scores and extras are the 16-bit values as stored (unsigned);
// names go through visibleText, so no byte of a name reaches a terminal raw.
#pragma once

#include <string>
#include <string_view>

#include "score_file/score_record.h"

namespace quimbrel {

// The bytes a name stands for: the characters its length byte counts, or
// all 20 of the field when the length byte is larger.
std::string_view nameBytes(const ScoreName& name);

// Each list under its name, a header line, then one line per entry:
//
//   Adding
//   Rank  Score  Extra  Name
//      1    950    300  "Annabel Rosewood"
//      2    900    301  "Bram......." (length byte 255, more than the 20 of the field)
//
// The name stands between double quotes, so that its blanks show; a blank
// line separates the lists. Every line ends in a line feed.
std::string listingText(const ScoreRecord& record);

// The list's 12 entries as a JSON array, in rank order:
//   [{"rank":1,"score":950,"extra":300,"lengthByte":16,
//     "name":"Annabel Rosewood","nameBytes":[65,110,...]},...]
// "name" is the visibleText of the name's bytes, "nameBytes" those bytes
// as numbers, "lengthByte" the length byte as stored (above 20 when the
// name fills its field and the byte says more).
std::string entriesJson(const ScoreList& list);

// The four lists in file order, each with its entries:
//   [{"list":"Adding","entries":[...]},...]
std::string listsJson(const ScoreRecord& record);

}  // namespace quimbrel
