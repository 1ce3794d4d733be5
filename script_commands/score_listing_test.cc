/*
 * Checks both listings of records whose entries are set byte by byte over a random image. The odd
 * names run as a parameterised test, each through the text and the JSON. The other two tests fill
 * all 48 entries with scores made from list and place, so that a missing or misplaced entry shows.
 * Text is checked by line index, JSON by searching for whole entries.
 */
#include "script_commands/score_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "score_file/testing_record_image.h"
#include "test_support/file_bytes.h"

namespace quimbrel {
namespace {

using quimbrel_testing::linesOf;

using namespace std::string_view_literals;

// An entry written byte by byte, as a file of unknown origin may hold it.
void setEntry(ScoreEntry& entry, uint16_t score, uint8_t length, std::string_view chars,
              uint16_t extra) {
  entry.score.set(score);
  // The length byte is set apart from the size of `chars`, so that the two can disagree, as in a
  // length of 255 over five characters.
  entry.name.length = length;
  // The fill comes before the copy: the bytes behind `chars` become '#', and a listing that reads
  // past the length shows them.
  entry.name.chars.fill('#');
  // Copies at most the field's 20 bytes, so longer `chars` cannot run into the next field.
  std::memcpy(entry.name.chars.data(), chars.data(), std::min(chars.size(), kNameCapacity));
  entry.extra.set(extra);
}

// Where entry `rank` of list `kind` stands among the lines of the text:
// each list takes its name, a header and 12 entries, then a blank line.
std::size_t entryLineIndex(ListKind kind, int rank) {
  // The index counts from 0: rank 5 of Multiplying, the third list, is 2 * 15 + 1 + 5 = 36.
  return static_cast<std::size_t>(listNumber(kind) - 1) * 15 + 1 + static_cast<std::size_t>(rank);
}

// One name as stored and what each listing must make of it. The views point into string literals,
// which last for the whole run; a literal with a null byte in it needs the sv suffix, or its view
// would end at the null.
struct OddName {
  const char* what;
  uint8_t length;
  std::string_view chars;  // the field's bytes from the first on ('#' behind)
  std::string_view text;   // as listed, between the quotes
  std::string_view note;   // after the closing quote
  std::string_view json;   // "name" and "nameBytes" in the JSON

  // googletest calls this to print the parameter; without it a failure would show the raw bytes of
  // the struct.
  friend void PrintTo(const OddName& odd, std::ostream* out) { *out << odd.what; }
};

// The lengths 0, 20, 21 and 255 lie at and beyond the edges of the field. 20 and 21 list the same
// characters, and only 21 brings the note.
const OddName kOddNames[] = {
    {"an empty name", 0, "Ghost", "", "", R"("name":"","nameBytes":[])"},
    {"trailing blanks", 10, "Tolvardi  ", "Tolvardi  ", "",
     R"("name":"Tolvardi  ","nameBytes":[84,111,108,118,97,114,100,105,32,32])"},
    {"a full field", 20, "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST", "",
     R"("name":"ABCDEFGHIJKLMNOPQRST","nameBytes":[65,66,67,68,69,70,71,72,73,74,)"
     R"(75,76,77,78,79,80,81,82,83,84])"},
    {"a length byte of 21", 21, "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST",
     " (length byte 21, more than the 20 of the field)",
     R"("name":"ABCDEFGHIJKLMNOPQRST","nameBytes":[65,66,67,68,69,70,71,72,73,74,)"
     R"(75,76,77,78,79,80,81,82,83,84])"},
    {"a length byte of 255", 255, "Lotte", "Lotte###############",
     " (length byte 255, more than the 20 of the field)",
     R"("name":"Lotte###############","nameBytes":[76,111,116,116,101,35,35,35,35,)"
     R"(35,35,35,35,35,35,35,35,35,35,35])"},
    {"control and high bytes", 6, "\x00\x1b[2J\xe9"sv, "\\x00\\x1B[2J\\xE9", "",
     R"("name":"\\x00\\x1B[2J\\xE9","nameBytes":[0,27,91,50,74,233])"},
    {"DEL", 2, "a\x7f", "a\\x7F", "", R"("name":"a\\x7F","nameBytes":[97,127])"},
    // Between the text's quotes the quote is escaped too; JSON escapes it
    // itself, so "name" holds it as it is.
    {"a quote and a backslash", 3, "\"\\\"", R"(\"\\\")", "",
     R"("name":"\"\\\\\"","nameBytes":[34,92,34])"},
    {"bytes behind the length stay unseen", 3, "IvoXYZ", "Ivo", "",
     R"("name":"Ivo","nameBytes":[73,118,111])"},
};

// Holds no state; it ties the parameter type to the test.
class OddNameTest : public ::testing::TestWithParam<OddName> {};

TEST_P(OddNameTest, ShowsInTheTextAndTheJson) {
  const OddName& odd = GetParam();
  ScoreRecord record = recordOf(randomImage(7));
  // Index 4 is rank 5. Both numbers have their top bit set: 0xFF01 must print as 65281 and 0x8000
  // as 32768, where a signed reading would give -255 and -32768 and swapped bytes 511 and 128.
  setEntry(record.list(ListKind::Multiplying).entries[4], 0xFF01, odd.length, odd.chars, 0x8000);

  const std::vector<std::string> lines = linesOf(listingText(record));
  // The whole line is compared, so the column widths and the absence of a note count too. at()
  // throws if the text has too few lines.
  EXPECT_EQ(lines.at(entryLineIndex(ListKind::Multiplying, 5)),
            "   5  65281  32768  \"" + std::string(odd.text) + "\"" + std::string(odd.note));

  const std::string json = listsJson(record);
  // Runs from brace to brace, so the order of the members and the unclamped length byte are
  // checked as well.
  const std::string entry = R"({"rank":5,"score":65281,"extra":32768,"lengthByte":)" +
                            std::to_string(odd.length) + "," + std::string(odd.json) + "}";
  EXPECT_NE(json.find(entry), std::string::npos) << "no " << entry << " in\n" << json;
}

// googletest takes only letters, digits and underscores in these names: "a length byte of 21"
// becomes a_length_byte_of_21. Two cases must not end up with the same name.
INSTANTIATE_TEST_SUITE_P(Names, OddNameTest, ::testing::ValuesIn(kOddNames), [](const auto& info) {
  std::string name = info.param.what;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});

TEST(ScoreListingTest, TextListsEachListUnderItsNameWithAllTwelveEntries) {
  ScoreRecord record = recordOf(randomImage(3));
  for (const ListKind kind : kAllListKinds) {
    for (int n = 0; n < 12; ++n) {
      // The score tells list and index: the last entry of Dividing has 4 * 1000 + 11 = 4011. The
      // last extra of each list is 65535, which fills its column, where 7 needs padding.
      setEntry(record.list(kind).entries[n], static_cast<uint16_t>(1000 * listNumber(kind) + n), 3,
               "Kim", static_cast<uint16_t>(n == 11 ? 65535 : 7));
    }
  }
  const std::vector<std::string> lines = linesOf(listingText(record));
  // 59 lines, as the last list has no blank line behind it. The test stops here on a mismatch
  // because the loop below indexes without a check.
  ASSERT_EQ(lines.size(), 4u * 15 - 1);
  const char* names[] = {"Adding", "Subtracting", "Multiplying", "Dividing"};
  for (const ListKind kind : kAllListKinds) {
    SCOPED_TRACE(names[listNumber(kind) - 1]);
    const std::size_t first = static_cast<std::size_t>(listNumber(kind) - 1) * 15;
    EXPECT_EQ(lines[first], names[listNumber(kind) - 1]);
    EXPECT_EQ(lines[first + 1], "Rank  Score  Extra  Name");
    EXPECT_EQ(lines[first + 2],
              "   1   " + std::to_string(1000 * listNumber(kind)) + "      7  \"Kim\"");
    // Name and header take two lines, so rank 12 stands 13 lines after the name.
    EXPECT_EQ(lines[first + 13],
              "  12   " + std::to_string(1000 * listNumber(kind) + 11) + "  65535  \"Kim\"");
    // For Dividing the index would be 45 + 14 = 59, one past the last line.
    if (kind != ListKind::Dividing) {
      EXPECT_EQ(lines[first + 14], "");
    }
  }
}

TEST(ScoreListingTest, JsonHoldsTheListsInFileOrderWithTheirEntriesInRankOrder) {
  ScoreRecord record = recordOf(randomImage(4));
  for (const ListKind kind : kAllListKinds) {
    for (int n = 0; n < 12; ++n) {
      // The scores run from 100 to 111 in the first list and from 400 to 411 in the last, so no
      // two entries are alike.
      setEntry(record.list(kind).entries[n], static_cast<uint16_t>(100 * listNumber(kind) + n), 1,
               "K", 1);
    }
  }
  const std::string json = listsJson(record);
  EXPECT_TRUE(json.starts_with(R"([{"list":"Adding","entries":[{"rank":1,)")) << json;
  // These four characters close the last entry, its entries array, the last list and the outer
  // array.
  EXPECT_TRUE(json.ends_with("}]}]")) << json;
  EXPECT_EQ(json.find('\n'), std::string::npos) << "on one line";
  std::size_t at = 0;
  for (const char* name : {"Adding", "Subtracting", "Multiplying", "Dividing"}) {
    // Each search starts where the former name was found, so a name that stands too early is not
    // found.
    at = json.find("\"list\":\"" + std::string(name) + "\"", at);
    ASSERT_NE(at, std::string::npos) << name << " missing or out of order";
  }
  // Starts again from the front for the entries. As all 48 differ, finding each one behind the
  // former proves the order across the lists too.
  at = 0;
  for (const ListKind kind : kAllListKinds) {
    for (int n = 0; n < 12; ++n) {
      const std::string entry = "{\"rank\":" + std::to_string(n + 1) +
                                ",\"score\":" + std::to_string(100 * listNumber(kind) + n) +
                                ",\"extra\":1,\"lengthByte\":1,\"name\":\"K\",\"nameBytes\":[75]}";
      at = json.find(entry, at);
      ASSERT_NE(at, std::string::npos) << entry << " missing or out of order in\n" << json;
    }
  }
}

}  // namespace
}  // namespace quimbrel
