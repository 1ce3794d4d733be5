/*
 * Checks the record types against byte offsets worked out separately by entryOffset, and checks
 * assignName. The layout tests turn an image into a record: one reads every field, the others set
 * fields and look at the bytes that result. The name tests share a fixture that keeps an unchanged
 * copy of its entry, so that they can tell which bytes assignName left alone.
 */
#include "score_file/score_record.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "score_file/testing_record_image.h"

namespace quimbrel {
namespace {

// Where entry n (1 to 12) of list k (1 to 4) begins in the record.
std::size_t entryOffset(int k, int n) {
  // The numbers are written out rather than taken from the header, so a changed constant there
  // cannot shift both sides of a comparison. List 4, entry 12 begins at 1031 + 900 + 275 = 2206
  // and ends with byte 2230.
  return 1031 + 300 * (k - 1) + 25 * (n - 1);
}

ListKind kindNumber(int k) {
  const ListKind kinds[] = {ListKind::Adding, ListKind::Subtracting, ListKind::Multiplying,
                            ListKind::Dividing};
  // k must be 1 to 4; 0 or 5 would read outside the array.
  return kinds[k - 1];
}

TEST(ScoreRecordLayout, EveryFieldReadsFromItsOwnBytes) {
  const Image image = randomImage(1);
  const ScoreRecord record = recordOf(image);

  EXPECT_EQ(0, std::memcmp(record.gameData.data(), image.data(), 1031));
  for (int k = 1; k <= 4; ++k) {
    for (int n = 1; n <= 12; ++n) {
      SCOPED_TRACE("list " + std::to_string(k) + ", entry " + std::to_string(n));
      const std::size_t at = entryOffset(k, n);
      const ScoreEntry& entry = record.list(kindNumber(k)).entries[n - 1];
      EXPECT_EQ(entry.score.value(), image[at] | image[at + 1] << 8);
      EXPECT_EQ(entry.name.length, image[at + 2]);
      EXPECT_EQ(0, std::memcmp(entry.name.chars.data(), &image[at + 3], 20));
      EXPECT_EQ(entry.extra.value(), image[at + 23] | image[at + 24] << 8);
    }
  }
}

TEST(ScoreRecordLayout, SettingAFieldChangesOnlyItsBytes) {
  const Image before = randomImage(2);
  for (int k = 1; k <= 4; ++k) {
    for (int n = 1; n <= 12; ++n) {
      SCOPED_TRACE("list " + std::to_string(k) + ", entry " + std::to_string(n));
      // A fresh record each time, so that a change to one entry cannot show up in the next
      // comparison.
      ScoreRecord record = recordOf(before);
      ScoreEntry& entry = record.list(kindNumber(k)).entries[n - 1];
      entry.score.set(0x1234);
      // 165 is beyond the capacity of 20: the length byte holds what is written, and only text()
      // caps it.
      entry.name.length = 0xA5;
      entry.name.chars[0] = 'F';
      entry.name.chars[19] = 'L';
      entry.extra.set(0xBEEF);

      Image expected = before;
      const std::size_t at = entryOffset(k, n);
      expected[at] = 0x34;
      expected[at + 1] = 0x12;
      expected[at + 2] = 0xA5;
      expected[at + 3] = 'F';
      expected[at + 22] = 'L';
      expected[at + 23] = 0xEF;
      expected[at + 24] = 0xBE;
      EXPECT_TRUE(sameImage(imageOf(record), expected));
    }
  }
}

TEST(ScoreRecordLayout, LastExtraFillsTheLastTwoBytes) {
  ScoreRecord record = recordOf(Image{});
  // This entry begins at 2206 and its extra 23 bytes further on, at 2229; the low byte 0x01 comes
  // first.
  record.list(ListKind::Dividing).entries[11].extra.set(0x0201);
  const Image image = imageOf(record);
  EXPECT_EQ(image[2229], 0x01);
  EXPECT_EQ(image[2230], 0x02);
}

class AssignName : public ::testing::Test {
 protected:
  // An entry as it may come from the file: every byte arbitrary.
  ScoreEntry entry_ = recordOf(randomImage(3)).lists[0].entries[0];
  // Must stay declared after entry_: members are initialised in that order, and this one copies
  // it.
  const ScoreEntry original_ = entry_;

  std::string chars() const { return std::string(entry_.name.chars.data(), 20); }
  std::string originalChars(std::size_t from, std::size_t to) const {
    return std::string(original_.name.chars.data() + from, to - from);
  }
  void expectScoreAndExtraUntouched() const {
    EXPECT_EQ(entry_.score.bytes, original_.score.bytes);
    EXPECT_EQ(entry_.extra.bytes, original_.extra.bytes);
  }
};

TEST_F(AssignName, LongTextKeepsItsFirstTwentyCharacters) {
  assignName(entry_, "ABCDEFGHIJKLMNOPQRSTUVWXY");
  EXPECT_EQ(entry_.name.length, 20);
  EXPECT_EQ(chars(), "ABCDEFGHIJKLMNOPQRST");
  expectScoreAndExtraUntouched();
}

TEST_F(AssignName, TwentyCharactersFillTheField) {
  assignName(entry_, "12345678901234567890");
  EXPECT_EQ(entry_.name.length, 20);
  EXPECT_EQ(chars(), "12345678901234567890");
}

TEST_F(AssignName, EmptyTextSetsLengthZeroAndWritesNoCharacter) {
  assignName(entry_, "");
  EXPECT_EQ(entry_.name.length, 0);
  EXPECT_EQ(chars(), originalChars(0, 20));
  expectScoreAndExtraUntouched();
}

TEST_F(AssignName, ShorterNameLeavesTheOldCharactersBehindIt) {
  assignName(entry_, "ABCDEFGHIJK");
  // Overwrites the first nine positions only, so J and K stay behind the new length.
  assignName(entry_, "abcdefghi");
  EXPECT_EQ(entry_.name.length, 9);
  EXPECT_EQ(chars().substr(0, 9), "abcdefghi");
  EXPECT_EQ(chars().substr(9, 2), "JK");  // positions 10 and 11 from the first name
  EXPECT_EQ(chars().substr(11), originalChars(11, 20));
  expectScoreAndExtraUntouched();
}

TEST_F(AssignName, BlanksAndAnyBytesAreStoredAsTheyAre) {
  // The explicit 4 is needed: without it the string would end at the zero byte, after one
  // character.
  const std::string text("a\0\xff ", 4);
  assignName(entry_, text);
  EXPECT_EQ(entry_.name.length, 4);
  EXPECT_EQ(chars().substr(0, 4), text);
  EXPECT_EQ(chars().substr(4), originalChars(4, 20));
}

}  // namespace
}  // namespace quimbrel
