// What the four lists of a record hold, as text for people and as JSON for
// scripts. Scores and extras are the 16-bit values as stored (unsigned);
// names go through visibleText, so no byte of a name reaches a terminal raw.
#pragma once

#include <string>
#include <string_view>

#include "score_file/score_file.h"
#include "score_file/score_record.h"

namespace quimbrel {

// "Adding", "Subtracting", "Multiplying", "Dividing".
std::string_view listName(ListKind kind);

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

// The version of the JSON documents that --show, --clean and --undo print,
// as their "formatVersion": raised when a member changes its meaning or
// goes; new members may come without it.
inline constexpr int kListingFormatVersion = 1;

// One JSON document:
//   {"formatVersion": 1, "file": "quimbrel.dat", "lists": [{"list": "Adding", "entries": [
//     {"rank": 1, "score": 950, "extra": 300, "lengthByte": 16,
//      "name": "Annabel Rosewood", "nameBytes": [65, 110, ...]}, ...]}, ...]}
// "name" is the visibleText of the name's bytes, "nameBytes" those bytes
// as numbers, "lengthByte" the length byte as stored (above 20 when the
// name fills its field and the byte says more). "file" is `fileName`, the
// path as the user named it;
// `moreMembers`, when not empty, is put after "lists" as it is: further
// members of the object, such as `"backup": null`.
std::string listingJson(const ScoreRecord& record, std::string_view fileName = kScoreFileName,
                        std::string_view moreMembers = "");

// The list's 12 entries as the JSON array of listingJson, its lines after
// the first indented by `indent`, without a line feed after the "]".
std::string entriesJson(const ScoreList& list, std::string_view indent);

// A text of printable ASCII (a visibleText) as a JSON string, with its
// quotes.
std::string jsonString(std::string_view text);

}  // namespace quimbrel
