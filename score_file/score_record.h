// The data file's one record: 1031 bytes of the game's own data, then four
// high-score lists of twelve entries each. The types below are the record's
// byte image itself (every member is a byte array, so there is no padding):
// a record read from the file and written back unchanged gives the same
// 2231 bytes, including the bytes behind each name's meaningful characters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quimbrel {

// A 16-bit integer of the file, little-endian, kept as its two bytes.
struct LittleEndian16 {
  std::array<uint8_t, 2> bytes;

  uint16_t value() const { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }
  void set(uint16_t v) {
    bytes[0] = static_cast<uint8_t>(v & 0xFF);
    bytes[1] = static_cast<uint8_t>(v >> 8);
  }
};

inline constexpr std::size_t kNameCapacity = 20;

// A length byte and room for 20 characters, with no terminator. Only the
// first `length` characters are meaningful, but all 20 belong to the record.
struct ScoreName {
  uint8_t length;
  std::array<char, kNameCapacity> chars;

  std::string_view text() const {
    return {chars.data(), length <= kNameCapacity ? length : kNameCapacity};
  }
};

struct ScoreEntry {
  LittleEndian16 score;
  ScoreName name;
  LittleEndian16 extra;
};

inline constexpr std::size_t kEntriesPerList = 12;

struct ScoreList {
  std::array<ScoreEntry, kEntriesPerList> entries;
};

// The four lists, in file order.
enum class ListKind : uint8_t { Adding = 0, Subtracting = 1, Multiplying = 2, Dividing = 3 };
inline constexpr std::array<ListKind, 4> kAllListKinds = {
    ListKind::Adding, ListKind::Subtracting, ListKind::Multiplying, ListKind::Dividing};

// The list's number: 1 for Adding up to 4 for Dividing (also its menu key).
inline constexpr int listNumber(ListKind kind) {
  return static_cast<int>(kind) + 1;
}

inline constexpr std::size_t kGameDataSize = 1031;

struct ScoreRecord {
  std::array<uint8_t, kGameDataSize> gameData;
  std::array<ScoreList, 4> lists;

  ScoreList& list(ListKind kind) { return lists[static_cast<std::size_t>(kind)]; }
  const ScoreList& list(ListKind kind) const { return lists[static_cast<std::size_t>(kind)]; }
};

inline constexpr std::size_t kRecordSize = 2231;

static_assert(sizeof(ScoreEntry) == 25);
static_assert(sizeof(ScoreList) == 300);
static_assert(sizeof(ScoreRecord) == kRecordSize);
static_assert(offsetof(ScoreEntry, name) == 2 && offsetof(ScoreEntry, extra) == 23);
static_assert(offsetof(ScoreRecord, lists) == kGameDataSize);

// Byte for byte the same: a command that leaves the record as the file
// holds it writes nothing.
bool sameRecord(const ScoreRecord& first, const ScoreRecord& second);

// Stores `text` as the entry's name: the length byte becomes
// min(text.size(), 20) and that many characters are copied; the character
// positions behind them keep what they held.
void assignName(ScoreEntry& entry, std::string_view text);

}  // namespace quimbrel
