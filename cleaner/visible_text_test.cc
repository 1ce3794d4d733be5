#include "cleaner/visible_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quimbrel {
namespace {

using namespace std::string_view_literals;

struct Case {
  std::string_view bytes;
  std::string_view shown;
};

TEST(VisibleTextTest, EscapesEveryByteThatIsNotPrintableAscii) {
  const Case cases[] = {
      {"", ""},
      {"Tolvardi  ", "Tolvardi  "},
      {" !\"#~", " !\"#~"},
      {"\x00"sv, "\\x00"},
      {"\x1b[2J", "\\x1B[2J"},
      {"\x7f", "\\x7F"},
      {"Ren\xe9", "Ren\\xE9"},
      {"\x80\xff", "\\x80\\xFF"},
      {"\t\n\r", "\\x09\\x0A\\x0D"},
      // The backslash is doubled, so that "\x41" as typed cannot be taken
      // for the escape of 'A'.
      {"\\x41", "\\\\x41"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(visibleText(c.bytes), c.shown) << "for the bytes of " << visibleText(c.bytes);
  }
}

// Between quotes a name's own quote cannot end it early: "a"b" would read
// as the name a followed by b".
TEST(VisibleTextTest, QuotedTextEscapesTheQuoteAsWell) {
  const Case cases[] = {
      {"a\"b", "a\\\"b"},      {"\"", "\\\""},     {"C:\\\"x", "C:\\\\\\\"x"},
      {"\x1b\"", "\\x1B\\\""}, {"plain", "plain"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quotedVisibleText(c.bytes), c.shown) << "for the bytes of " << visibleText(c.bytes);
  }
  EXPECT_EQ(visibleText("a\"b"), "a\"b") << "outside quotes the quote stays";
}

TEST(VisibleTextTest, ShowsNoControlByteForAnyByte) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string shown = visibleText(std::string(1, static_cast<char>(byte)));
    for (const char c : shown) {
      EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << "byte " << byte << " shows as " << shown;
    }
  }
}

}  // namespace
}  // namespace quimbrel
