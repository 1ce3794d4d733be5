/*
 * Compares two score records byte for byte and writes an entry's name in place.
 */
#include "score_file/score_record.h"

#include <algorithm>
#include <cstring>

namespace quimbrel {

bool sameRecord(const ScoreRecord& first, const ScoreRecord& second) {
  return std::memcmp(&first, &second, kRecordSize) == 0;
}

void assignName(ScoreEntry& entry, std::string_view text) {
  // The cap of 20 keeps the cast to uint8_t lossless.
  const std::size_t n = std::min(text.size(), kNameCapacity);
  entry.name.length = static_cast<uint8_t>(n);
  std::copy_n(text.begin(), n, entry.name.chars.begin());
}

}  // namespace quimbrel
