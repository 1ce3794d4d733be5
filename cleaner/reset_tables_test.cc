#include "cleaner/reset_tables.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "score_file/testing_record_image.h"

namespace quimbrel {
namespace {

struct Name {
  std::string_view text;
  std::size_t length;  // written out on its own, to catch a slip in the text
};
using Names = std::array<Name, 12>;

struct ListNames {
  ListKind kind;
  const char* label;
  Names single;
  Names allLists;
};

// The default names of every list, row 1 first, blanks included.
const std::array<ListNames, 4> kDefaults = {{
    {ListKind::Adding,
     "Adding",
     {{{"Tolvardi ", 9},
       {"Parsik  ", 8},
       {"Wilbrocht  ", 11},
       {"Famorel ", 8},
       {"Kestrumbel ", 11},
       {"Dornick  ", 9},
       {"Vellostrum", 10},
       {"Zambirosch", 10},
       {"Gundri  ", 8},
       {"Orbisan ", 8},
       {"Lurio  ", 7},
       {"Snurfel ", 8}}},
     {{{"Tolvardi ", 9},
       {"Parsik ", 7},
       {"Wilbrocht", 9},
       {"Famorel", 7},
       {"Kestrumbel", 10},
       {"Dornick", 7},
       {"Vellostrum", 10},
       {"Zambirosch ", 11},
       {"Gundri ", 7},
       {"Orbisan", 7},
       {"Lurio ", 6},
       {"Snurfel", 7}}}},
    {ListKind::Subtracting,
     "Subtracting",
     {{{"Tolvardi  ", 10},
       {"Parsik  ", 8},
       {"Wilbrocht", 9},
       {"Famorel ", 8},
       {"Kestrumbel", 10},
       {"Dornick ", 8},
       {"Vellostrum ", 11},
       {"Zambirosch ", 11},
       {"Gundri ", 7},
       {"Orbisan ", 8},
       {"Lurio ", 6},
       {"Mirto Galbe", 11}}},
     {{{"Tolvardi ", 9},
       {"Parsik ", 7},
       {"Wilbrocht", 9},
       {"Famorel", 7},
       {"Kestrumbel", 10},
       {"Dornick", 7},
       {"Vellostrum ", 11},
       {"Zambirosch ", 11},
       {"Gundri   ", 9},
       {"Orbisan  ", 9},
       {"Lurio ", 6},
       {"Ovo Tremalk", 11}}}},
    {ListKind::Multiplying,
     "Multiplying",
     {{{"Tolvardi ", 9},
       {"Parsik ", 7},
       {"Wilbrocht ", 10},
       {"Famorel ", 8},
       {"Kestrumbel ", 11},
       {"Dornick  ", 9},
       {"Vellostrum", 10},
       {"Zambirosch ", 11},
       {"Gundri  ", 8},
       {"Orbisan  ", 9},
       {"Lurio ", 6},
       {"Bostel Quan", 11}}},
     {{{"Tolvardi ", 9},
       {"Parsik   ", 9},
       {"Wilbrocht  ", 11},
       {"Famorel  ", 9},
       {"Kestrumbel ", 11},
       {"Dornick   ", 10},
       {"Vellostrum ", 11},
       {"Zambirosch ", 11},
       {"Gundri   ", 9},
       {"Orbisan  ", 9},
       {"Lurio   ", 8},
       {"Mirtol Galbe", 12}}}},
    {ListKind::Dividing,
     "Dividing",
     {{{"Tolvardi ", 9},
       {"Parsik  ", 8},
       {"Wilbrocht ", 10},
       {"Famorel ", 8},
       {"Kestrumbel ", 11},
       {"Dornick", 7},
       {"Vellostrum", 10},
       {"Zambirosch ", 11},
       {"Gundri ", 7},
       {"Orbisan", 7},
       {"Lurio", 5},
       {"Ovo Tremalk", 11}}},
     {{{"Tolvardi ", 9},
       {"Parsik   ", 9},
       {"Wilbrocht ", 10},
       {"Famorel  ", 9},
       {"Kestrumbel ", 11},
       {"Dornick   ", 10},
       {"Vellostrum ", 11},
       {"Zambirosch ", 11},
       {"Gundri   ", 9},
       {"Orbisan  ", 9},
       {"Lurio   ", 8},
       {"Bostel Quan", 11}}}},
}};

// The bytes a reset of list `kind` with `names` must leave, worked out on
// the raw image: entry n of list k begins at 1031 + 300 (k - 1) + 25 (n - 1)
// and holds score (2 bytes), length, 20 characters, extra (2 bytes).
Image expectedAfterReset(Image image, ListKind kind, const Names& names) {
  const std::size_t k = static_cast<std::size_t>(kind) + 1;
  for (std::size_t n = 1; n <= 12; ++n) {
    const std::size_t at = 1031 + 300 * (k - 1) + 25 * (n - 1);
    const Name& name = names[n - 1];
    image[at] = static_cast<uint8_t>(13 - n);
    image[at + 1] = 0;
    image[at + 2] = static_cast<uint8_t>(name.length);
    std::memcpy(&image[at + 3], name.text.data(), name.length);
    image[at + 23] = 1;
    image[at + 24] = 0;
  }
  return image;
}

void expectTable(const ResetTable& table, const Names& names) {
  for (std::size_t r = 0; r < 12; ++r) {
    SCOPED_TRACE("row " + std::to_string(r + 1));
    EXPECT_EQ(table[r].name, names[r].text);
    EXPECT_EQ(table[r].name.size(), names[r].length);
    EXPECT_EQ(table[r].score, 12 - r);
    EXPECT_EQ(table[r].extra, 1);
  }
}

TEST(ResetTables, EveryRowHoldsItsDefault) {
  for (const ListNames& list : kDefaults) {
    SCOPED_TRACE(list.label);
    {
      SCOPED_TRACE("single list");
      expectTable(singleListTable(list.kind), list.single);
    }
    {
      SCOPED_TRACE("all lists");
      expectTable(allListsTable(list.kind), list.allLists);
    }
  }
}

TEST(ResetList, WritesExactlyTheListsEntryFields) {
  const Image before = randomImage(7);
  for (const ListNames& list : kDefaults) {
    SCOPED_TRACE(list.label);
    ScoreRecord single = recordOf(before);
    resetList(single, list.kind, singleListTable(list.kind));
    EXPECT_TRUE(sameImage(imageOf(single), expectedAfterReset(before, list.kind, list.single)));

    ScoreRecord all = recordOf(before);
    resetList(all, list.kind, allListsTable(list.kind));
    EXPECT_TRUE(sameImage(imageOf(all), expectedAfterReset(before, list.kind, list.allLists)));
  }
}

TEST(ResetList, ReplacesBothBytesOfScoreAndExtra) {
  Image before = randomImage(9);
  const std::size_t entry1 = 1031;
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
  ScoreRecord twice = once;
  resetList(twice, ListKind::Subtracting, singleListTable(ListKind::Subtracting));
  EXPECT_TRUE(sameImage(imageOf(twice), imageOf(once)));
}

// Two tables on one list: the characters of the first name stay behind
// the shorter second one.
TEST(ResetList, SingleThenAllListsLeavesTheLongerNamesTail) {
  ScoreRecord record = recordOf(randomImage(11));
  resetList(record, ListKind::Adding, singleListTable(ListKind::Adding));
  resetList(record, ListKind::Adding, allListsTable(ListKind::Adding));

  const ScoreName& last = record.list(ListKind::Adding).entries[11].name;
  EXPECT_EQ(last.length, 7);
  EXPECT_EQ(std::string_view(last.chars.data(), 8), "Snurfel ");  // position 8 from the first

  const ScoreName& third = record.list(ListKind::Adding).entries[2].name;
  EXPECT_EQ(third.length, 9);
  EXPECT_EQ(std::string_view(third.chars.data(), 11), "Wilbrocht  ");
}

}  // namespace
}  // namespace quimbrel
