#include "run_control/safe_text.h"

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

TEST(TerminalSafeTitle, PrintableTextIsKept) {
  EXPECT_EQ(terminalSafeTitle(""), "");
  EXPECT_EQ(terminalSafeTitle("/usr/local/bin/quimbrel-clean"), "/usr/local/bin/quimbrel-clean");
  EXPECT_EQ(terminalSafeTitle(" ~!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~ "),
            " ~!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~ ");
}

TEST(TerminalSafeTitle, IsCutTo79Bytes) {
  const std::string path = "/" + std::string(120, 'p');
  EXPECT_EQ(terminalSafeTitle(path), path.substr(0, 79));
  EXPECT_EQ(terminalSafeTitle(path.substr(0, 79)), path.substr(0, 79));
  EXPECT_EQ(terminalSafeTitle(path.substr(0, 80)), path.substr(0, 79));
}

TEST(TerminalSafeTitle, ValidUtf8IsKept) {
  for (std::string_view text : {"/home/jos\xc3\xa9/q", "\xe2\x82\xac", "\xf0\x9f\x98\x80",
                                "\xc2\xa0", "\xef\xbf\xbd", "\xf4\x8f\xbf\xbf"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(terminalSafeTitle(text), text);
  }
}

// A byte that could end or change the terminal's title sequence, or that
// is no character at all, shows as '?'; the text around it stays.
TEST(TerminalSafeTitle, ControlAndInvalidBytesBecomeQuestionMarks) {
  const struct {
    const char* what;
    std::string_view bytes;
  } cases[] = {
      {"NUL", std::string_view("\0", 1)},
      {"BEL", "\x07"},
      {"tab", "\t"},
      {"line feed", "\n"},
      {"ESC", "\x1b"},
      {"unit separator", "\x1f"},
      {"DEL", "\x7f"},
      {"raw CSI", "\x9b"},
      {"raw ST", "\x9c"},
      {"raw NEL", "\x85"},
      {"UTF-8 CSI", "\xc2\x9b"},
      {"UTF-8 ST", "\xc2\x9c"},
      {"UTF-8 U+0080", "\xc2\x80"},
      {"lone continuation", "\x80"},
      {"overlong slash", "\xc0\xaf"},
      {"overlong three bytes", "\xe0\x80\xaf"},
      {"overlong four bytes", "\xf0\x80\x80\xaf"},
      {"surrogate", "\xed\xa0\x80"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80"},
      {"lead F5", "\xf5\x80\x80\x80"},
      {"lead FF", "\xff"},
      {"cut short", "\xe2\x82"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string title = terminalSafeTitle(std::string("a").append(c.bytes).append("z"));
    ASSERT_GE(title.size(), 3u);
    EXPECT_EQ(title.front(), 'a');
    EXPECT_EQ(title.back(), 'z');
    const std::string middle = title.substr(1, title.size() - 2);
    EXPECT_EQ(middle.find_first_not_of('?'), std::string::npos) << middle;
  }
}

TEST(TerminalSafeTitle, ABrokenLetterKeepsTheCharacterAfterIt) {
  EXPECT_EQ(terminalSafeTitle("\xc3"
                              "A"),
            "?A");
  const std::string cut = terminalSafeTitle(
      "\xe2\x82"
      "AB");
  EXPECT_TRUE(cut.ends_with("?AB")) << cut;
}

TEST(TerminalSafeTitle, ALetterCutAtTheLimitBecomesAQuestionMark) {
  const std::string title = terminalSafeTitle(std::string(78, 'x') + "\xc3\xa9");
  EXPECT_EQ(title, std::string(78, 'x') + "?");
}

// A cell shows one byte: a byte of a letter of several, or a control
// character, would show garbage or act on the terminal.
TEST(GridCharacter, PrintableAsciiStaysAndEveryOtherByteIsAQuestionMark) {
  for (int code = 0; code < 256; ++code) {
    const char byte = static_cast<char>(code);
    EXPECT_EQ(gridCharacter(byte), code >= 0x20 && code <= 0x7E ? byte : '?') << "byte " << code;
  }
}

}  // namespace
}  // namespace quimbrel
