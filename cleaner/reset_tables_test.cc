/*
 * Checks the default tables against names and lengths written out separately, then checks
 * resetList on whole record images. The images come from randomImage instead of zeros, so a stray
 * write outside the list's fields is likely to show. Expected images are built by writeDefaults on
 * plain bytes, without using resetList. The last tests cover repeated resets and what one table
 * leaves behind another.
 */
#include "cleaner/reset_tables.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "score_file/testing_record_image.h"
#include "test_support/file_image.h"
#include "test_support/fixed_texts.h"

namespace quimbrel {
namespace {

using quimbrel_testing::DefaultNames;
using quimbrel_testing::Defaults;
using quimbrel_testing::kAllListsNames;
using quimbrel_testing::kSingleListNames;
using quimbrel_testing::writeDefaults;

using Lengths = std::array<std::array<std::size_t, 12>, 4>;

// The names' lengths, written out on their own to catch a slip in a name's
// blanks. Indexed like the names.
constexpr Lengths kSingleListLengths = {{
    {9, 8, 11, 8, 11, 9, 10, 10, 8, 8, 7, 8},
    {10, 8, 9, 8, 10, 8, 11, 11, 7, 8, 6, 11},
    {9, 7, 10, 8, 11, 9, 10, 11, 8, 9, 6, 11},
    {9, 8, 10, 8, 11, 7, 10, 11, 7, 7, 5, 11},
}};
// Lengths for the tables of key 5. They differ from those above even for equal-looking names: row
// 12 of the first list is 7 here and 8 there.
constexpr Lengths kAllListsLengths = {{
    {9, 7, 9, 7, 10, 7, 10, 11, 7, 7, 6, 7},
    {9, 7, 9, 7, 10, 7, 11, 11, 9, 9, 6, 11},
    {9, 9, 11, 9, 11, 10, 11, 11, 9, 9, 8, 12},
    {9, 9, 10, 9, 11, 10, 11, 11, 9, 9, 8, 11},
}};

// The label only serves the failure traces.
struct ListNames {
  ListKind kind;
  const char* label;
};

// The order here is free, because the tests find names and lengths through indexOf and not by
// position in this array.
constexpr ListNames kLists[] = {
    {ListKind::Adding, "Adding"},
    {ListKind::Subtracting, "Subtracting"},
    {ListKind::Multiplying, "Multiplying"},
    {ListKind::Dividing, "Dividing"},
};

std::size_t indexOf(ListKind kind) {
  return static_cast<std::size_t>(kind);
}

// The bytes a reset of list `kind` with `defaults` must leave, worked out
// by the data file's model.
Image expectedAfterReset(const Image& image, ListKind kind, Defaults defaults) {
  std::string bytes = bytesOf(image);
  // writeDefaults counts lists from 1, hence the + 1 on the zero-based index.
  writeDefaults(bytes, static_cast<int>(indexOf(kind)) + 1, defaults);
  Image expected;
  std::memcpy(expected.data(), bytes.data(), expected.size());
  return expected;
}

void expectTable(const ResetTable& table, const DefaultNames& names,
                 const std::array<std::size_t, 12>& lengths) {
  for (std::size_t r = 0; r < 12; ++r) {
    SCOPED_TRACE("row " + std::to_string(r + 1));
    EXPECT_EQ(table[r].name, names[r]);
    // Measures the expected name, not the table's. Together with the equality above it fixes the
    // table's length as well, and it catches a blank lost from both in the same way.
    EXPECT_EQ(names[r].size(), lengths[r]);
    // r starts at 0, so the first row must score 12 and the last 12 - 11 = 1.
    EXPECT_EQ(table[r].score, 12 - r);
    EXPECT_EQ(table[r].extra, 1);
  }
}

TEST(ResetTables, EveryRowHoldsItsDefault) {
  for (const ListNames& list : kLists) {
    SCOPED_TRACE(list.label);
    const std::size_t at = indexOf(list.kind);
    {
      // The braces end this trace before the next block, so a failure there is not labelled with
      // both.
      SCOPED_TRACE("single list");
      expectTable(singleListTable(list.kind), kSingleListNames[at], kSingleListLengths[at]);
    }
    {
      SCOPED_TRACE("all lists");
      expectTable(allListsTable(list.kind), kAllListsNames[at], kAllListsLengths[at]);
    }
  }
}

TEST(ResetList, WritesExactlyTheListsEntryFields) {
  const Image before = randomImage(7);
  for (const ListNames& list : kLists) {
    SCOPED_TRACE(list.label);
    // Each reset starts from a fresh record made from the same image, so changes from an earlier
    // list or table cannot hide a wrong write.
    ScoreRecord single = recordOf(before);
    resetList(single, list.kind, singleListTable(list.kind));
    EXPECT_TRUE(
        sameImage(imageOf(single), expectedAfterReset(before, list.kind, Defaults::SingleList)));

    ScoreRecord all = recordOf(before);
    resetList(all, list.kind, allListsTable(list.kind));
    EXPECT_TRUE(sameImage(imageOf(all), expectedAfterReset(before, list.kind, Defaults::AllLists)));
  }
}

TEST(ResetList, ReplacesBothBytesOfScoreAndExtra) {
  Image before = randomImage(9);
  // Offset of the first Adding entry in the image. The score takes bytes 0 and 1 of the entry, and
  // extra takes bytes 23 and 24.
  const std::size_t entry1 = 1031;
  // Low byte first: 0x2C + 0x01 * 256 = 44 + 256 = 300. If a reset wrote just the low byte, the
  // score would read 12 + 256 = 268 instead of 12.
  before[entry1] = 0x2C;  // score 300
  before[entry1 + 1] = 0x01;
  before[entry1 + 23] = 0xFF;  // extra 0xFFFF
  before[entry1 + 24] = 0xFF;
  ScoreRecord record = recordOf(before);
  resetList(record, ListKind::Adding, singleListTable(ListKind::Adding));
  EXPECT_EQ(record.list(ListKind::Adding).entries[0].score.value(), 12);
  EXPECT_EQ(record.list(ListKind::Adding).entries[0].extra.value(), 1);
}

TEST(ResetList, TheSameResetTwiceGivesTheSameBytesAsOnce) {
  const Image before = randomImage(10);
  ScoreRecord once = recordOf(before);
  resetList(once, ListKind::Subtracting, singleListTable(ListKind::Subtracting));
  // A copy, so the second reset leaves `once` as it was for the comparison.
  ScoreRecord twice = once;
  resetList(twice, ListKind::Subtracting, singleListTable(ListKind::Subtracting));
  EXPECT_TRUE(sameImage(imageOf(twice), imageOf(once)));
}

// Two tables on one list: the characters of the first name stay behind
// the shorter second one.
TEST(ResetList, SingleThenAllListsLeavesTheLongerNamesTail) {
  ScoreRecord record = recordOf(randomImage(11));
  resetList(record, ListKind::Adding, singleListTable(ListKind::Adding));
  // The order matters: the single-list names are the longer ones in the two rows checked below,
  // and a tail remains only when the shorter name comes second.
  resetList(record, ListKind::Adding, allListsTable(ListKind::Adding));

  const ScoreName& last = record.list(ListKind::Adding).entries[11].name;
  EXPECT_EQ(last.length, 7);
  // Reads one character past the stored length on purpose, to see what lies behind the name.
  EXPECT_EQ(std::string_view(last.chars.data(), 8), "Snurfel ");  // position 8 from the first

  const ScoreName& third = record.list(ListKind::Adding).entries[2].name;
  EXPECT_EQ(third.length, 9);
  // The first table wrote 11 characters and the second 9, so the blanks at positions 10 and 11 are
  // left from the first.
  EXPECT_EQ(std::string_view(third.chars.data(), 11), "Wilbrocht  ");
}

}  // namespace
}  // namespace quimbrel
