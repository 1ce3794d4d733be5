// What the data file must hold after each command, worked out here from the
// file's layout and the default lists, without the program's own code:
// 1031 bytes of the game's, then the lists Adding, Subtracting, Multiplying
// and Dividing of 12 entries each; an entry is 25 bytes: score (16 bits,
// little-endian), name (a length byte and room for 20 characters), extra
// (16 bits, little-endian).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "terminal_harness/verdict.h"

namespace quimbrel_testing {

inline constexpr std::size_t kRecordSize = 2231;

// Where entry `entry` (1 to 12) of list `list` (1 to 4) starts in the file;
// its name's length byte lies 2 bytes further.
std::size_t entryOffset(int list, int entry);

// The defaults of keys 1 to 4 (one list each) and of key 5 (all lists).
enum class Defaults { SingleList, AllLists };

// Writes the defaults into list 1 to 4 of the file image, as the program
// must: row r gets score 13 - r, the default name's length and characters
// (the characters behind it stay) and extra 1.
void writeDefaults(std::string& image, int list, Defaults defaults);

// What a command key does to the file image: keys 1 to 4 their own list's
// single-list defaults, key 5 the all-lists defaults into all four lists.
// Where that changed the record, the image is then cut to the record's
// 2231 bytes, as a save leaves it; a command that changes nothing saves
// nothing.
void applyKeys(std::string& image, std::string_view keys);
// A copy of `image` as the command keys leave it.
std::string afterKeys(std::string image, std::string_view keys);

// Byte-for-byte comparison of data file images. The failure names the first
// differing bytes by where they lie ("list 2 entry 12 name char 3") with
// both values, and any difference in length.
terminal_harness::Verdict sameFileBytes(const std::string& expected, const std::string& actual);
// The same for files that may be missing (std::nullopt): a missing file is
// the same only as a missing file.
terminal_harness::Verdict sameFileBytes(const std::optional<std::string>& expected,
                                        const std::optional<std::string>& actual);

}  // namespace quimbrel_testing
