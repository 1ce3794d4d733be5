/*
 * Builds the bytes a data file must hold after a run of command keys and compares two such images
 * byte by byte. One layout serves both halves: entryOffset turns a list and an entry into an
 * offset for writing, and whereIs turns an offset back into words for a failure. The keys act in
 * order on one image that is changed in place, so each key sees what the earlier ones left.
 */
#include "test_support/file_image.h"

#include <array>
#include <cstdio>
#include <sstream>

#include "test_support/fixed_texts.h"

namespace quimbrel_testing {
namespace {

// The parts add up to kRecordSize: 1031 + 4 * 300 = 2231, and a list of 300 bytes is 12 entries of
// 25.
constexpr std::size_t kGameDataSize = 1031;
constexpr std::size_t kListSize = 300;
constexpr std::size_t kEntrySize = 25;

// Peels the offset apart by division and remainder. Offset 1611 lies 580 into the lists: 580 / 300
// = 1 gives list 2, the rest 280 / 25 = 11 gives entry 12, and the last rest 5 is name char 3.
// Lists, entries and name characters count from 1, score and extra bytes from 0.
std::string whereIs(std::size_t offset) {
  if (offset < kGameDataSize) return "game data byte " + std::to_string(offset);
  if (offset >= kRecordSize) return "byte " + std::to_string(offset) + " behind the record";
  const std::size_t inLists = offset - kGameDataSize;
  const std::size_t inEntry = inLists % kListSize % kEntrySize;
  std::string where = "list " + std::to_string(inLists / kListSize + 1) + " entry " +
                      std::to_string(inLists % kListSize / kEntrySize + 1) + " ";
  if (inEntry < 2) return where + "score byte " + std::to_string(inEntry);
  if (inEntry == 2) return where + "name length";
  if (inEntry < 23) return where + "name char " + std::to_string(inEntry - 2);
  return where + "extra byte " + std::to_string(inEntry - 23);
}

std::string showByte(char c) {
  // Without the cast a byte from 0x80 up could be negative where char is signed, and would print
  // as 0xFFFFFFE9 instead of 0xE9.
  const auto byte = static_cast<unsigned char>(c);
  char text[16];
  if (byte >= 0x20 && byte < 0x7F) {
    std::snprintf(text, sizeof text, "0x%02X '%c'", byte, byte);
  } else {
    std::snprintf(text, sizeof text, "0x%02X", byte);
  }
  return text;
}

}  // namespace

std::size_t entryOffset(int list, int entry) {
  return kGameDataSize + kListSize * static_cast<std::size_t>(list - 1) +
         kEntrySize * static_cast<std::size_t>(entry - 1);
}

// Overwrites in place and never changes the image's length, so the image must already reach to the
// end of the list.
void writeDefaults(std::string& image, int list, Defaults defaults) {
  const DefaultNames& names =
      (defaults == Defaults::SingleList ? kSingleListNames : kAllListsNames)[list - 1];
  for (std::size_t row = 0; row < names.size(); ++row) {
    const std::size_t entry = entryOffset(list, static_cast<int>(row) + 1);
    // Row counts from 0 here, so the scores run from 12 down to 1; they fit the low byte and the
    // high byte is 0.
    image[entry] = static_cast<char>(12 - row);
    image[entry + 1] = 0;
    image[entry + 2] = static_cast<char>(names[row].size());
    // Replaces as many characters as the name has: a name of 5 leaves characters 6 to 20 of the
    // old one standing, and a comparison sees them.
    image.replace(entry + 3, names[row].size(), names[row]);
    image[entry + 23] = 1;
    image[entry + 24] = 0;
  }
}

void applyKeys(std::string& image, std::string_view keys) {
  for (char key : keys) {
    // Taken anew for each key, because each command decides by itself whether it saves. Bytes
    // behind the record are left out: an image of 2300 bytes that already holds the defaults of
    // key 1 keeps its 2300 bytes after that key.
    const std::string before = image.substr(0, kRecordSize);
    if (key >= '1' && key <= '4') {
      writeDefaults(image, key - '0', Defaults::SingleList);
    } else if (key == '5') {
      for (int list = 1; list <= 4; ++list) writeDefaults(image, list, Defaults::AllLists);
    } else {
      continue;
    }
    // The save writes the whole record and cuts what lies behind it; a
    // command that leaves the record as it is saves nothing.
    if (image.compare(0, kRecordSize, before) != 0) image.resize(kRecordSize);
  }
}

std::string afterKeys(std::string image, std::string_view keys) {
  applyKeys(image, keys);
  return image;
}

terminal_harness::Verdict sameFileBytes(const std::string& expected, const std::string& actual) {
  if (expected == actual) return terminal_harness::Verdict::held();
  std::ostringstream failure;
  if (expected.size() != actual.size()) {
    failure << "The file has " << actual.size() << " bytes, expected " << expected.size() << ".\n";
  }
  // Only the first 12 differences are written out, but counting goes on so that the last line can
  // give the total. Bytes that just the longer image has are covered by the size line alone.
  constexpr int kShown = 12;
  int differing = 0;
  for (std::size_t i = 0; i < std::min(expected.size(), actual.size()); ++i) {
    if (expected[i] == actual[i]) continue;
    if (++differing <= kShown) {
      failure << "  offset " << i << " (" << whereIs(i) << "): expected " << showByte(expected[i])
              << ", got " << showByte(actual[i]) << "\n";
    }
  }
  if (differing > kShown) failure << "  ... " << differing << " differing bytes in all\n";
  return terminal_harness::Verdict::failed(failure.str());
}

terminal_harness::Verdict sameFileBytes(const std::optional<std::string>& expected,
                                        const std::optional<std::string>& actual) {
  if (expected && actual) return sameFileBytes(*expected, *actual);
  if (expected.has_value() == actual.has_value()) return terminal_harness::Verdict::held();
  return terminal_harness::Verdict::failed(actual ? "the file is there, expected none"
                                                  : "the file is missing, expected one");
}

}  // namespace quimbrel_testing
