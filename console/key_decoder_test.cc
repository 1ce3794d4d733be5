#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quimbrel {
namespace {

// What the decoder makes of `bytes`, given all at once; `pause` marks
// where the escape delay runs out (expire) between bytes.
std::string decode(std::string_view bytes, char pause = '\0') {
  KeyDecoder decoder;
  std::vector<char> typed;
  for (char byte : bytes) {
    if (pause != '\0' && byte == pause) {
      decoder.expire(typed);
    } else {
      decoder.feed(static_cast<uint8_t>(byte), typed);
    }
  }
  return std::string(typed.begin(), typed.end());
}

struct Case {
  const char* what;
  std::string_view bytes;
  std::string_view typed;
};

// Every key below ends with the digit 1, which must arrive by itself: a
// sequence that swallowed it, or leaked part of itself, shows here.
TEST(KeyDecoder, SequencesGiveNothingAndTheNextKeyStillCounts) {
  const Case cases[] = {
      {"plain bytes", "a9 \r", "a9 \r"},
      {"Ctrl+C", "\x03", "\x03"},
      {"Up, normal mode", "\x1b[A", ""},
      {"Up, application mode", "\x1bOA", ""},
      {"Ctrl+Up", "\x1b[1;5A", ""},
      {"F1, application form", "\x1bOP", ""},
      {"F5", "\x1b[15~", ""},
      {"F12", "\x1b[24~", ""},
      {"Shift+F5", "\x1b[15;2~", ""},
      {"Home", "\x1b[H", ""},
      {"End", "\x1b[F", ""},
      {"Home, editing form", "\x1b[1~", ""},
      {"End, editing form", "\x1b[4~", ""},
      {"Home, application mode", "\x1bOH", ""},
      {"Delete", "\x1b[3~", ""},
      {"X10 mouse with digit-like bytes", "\x1b[M 15", ""},
      {"X10 mouse with ESC-like and high bytes", "\x1b[M\x1b\xc3\xa9", ""},
      {"SGR mouse press", "\x1b[<0;10;5M", ""},
      {"SGR mouse release", "\x1b[<0;10;5m", ""},
      {"cursor position report", "\x1b[12;40R", ""},
      {"OSC ended by BEL", "\x1b]0;title 1\x07", ""},
      {"OSC ended by ESC \\", "\x1b]11;rgb:0000/0000/0000\x1b\\", ""},
      {"DCS reply", "\x1bP1$r0m\x1b\\", ""},
      {"Alt+1", "\0331", ""},  // octal 033 is ESC
      {"Alt+a", "\033a", ""},
      {"Alt+Up", "\x1b\x1b[A", ""},
      // No key sends ESC with a control character: two keys, both kept.
      {"ESC then Ctrl+C", "\x1b\x03", "\x1b\x03"},
      {"ESC then Ctrl+\\", "\x1b\x1c", "\x1b\x1c"},
      {"ESC then Enter", "\x1b\r", "\x1b\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(decode(std::string(c.bytes)), c.typed);
    EXPECT_EQ(decode(std::string(c.bytes) + "1"), std::string(c.typed) + "1");
  }
}

// The Linux text console sends ESC [ [ A to ESC [ [ E for F1 to F5.
TEST(KeyDecoder, LinuxConsoleFunctionKeysGiveNothing) {
  for (std::string_view key : {"\x1b[[A", "\x1b[[B", "\x1b[[C", "\x1b[[D", "\x1b[[E"}) {
    SCOPED_TRACE(std::string(key.substr(1)));
    EXPECT_EQ(decode(std::string(key) + "1"), "1");
  }
}

TEST(KeyDecoder, EscapeAloneArrivesOnlyOnceTheDelayRunsOut) {
  KeyDecoder decoder;
  std::vector<char> typed;
  decoder.feed(0x1b, typed);
  EXPECT_TRUE(typed.empty());
  EXPECT_TRUE(decoder.pending());
  decoder.expire(typed);
  EXPECT_EQ(typed, std::vector<char>{'\x1b'});
  EXPECT_FALSE(decoder.pending());

  // After the delay a digit is a key of its own, not Alt+digit.
  EXPECT_EQ(decode("\x1b|1", '|'), std::string("\x1b") + "1");
  EXPECT_EQ(decode("\x1b|\x1b|", '|'), "\x1b\x1b");
}

TEST(KeyDecoder, NothingIsPendingAfterACompleteSequence) {
  for (std::string_view bytes : {"\x1b[A", "\x1bOP", "\x1b[15~", "\x1b[M !!", "\x1b]0;t\x07"}) {
    SCOPED_TRACE(std::string(bytes.substr(1)));
    KeyDecoder decoder;
    std::vector<char> typed;
    for (char byte : bytes) decoder.feed(static_cast<uint8_t>(byte), typed);
    EXPECT_FALSE(decoder.pending());
  }
}

TEST(KeyDecoder, AnUnfinishedSequenceIsDroppedWhenTheDelayRunsOut) {
  EXPECT_EQ(decode("\x1b[1|5", '|'), "5");
  EXPECT_EQ(decode("\x1b[M |1", '|'), "1");
  EXPECT_EQ(decode("\x1b]0;tit|1", '|'), "1");
}

TEST(KeyDecoder, AControlCharacterCutsASequenceAndStillArrives) {
  EXPECT_EQ(decode("\x1b[1\x03"), "\x03");
}

TEST(KeyDecoder, EachUtf8LetterIsOneCharacter) {
  for (std::string_view letter : {"\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"}) {
    SCOPED_TRACE(letter);
    const std::string typed = decode(std::string(letter) + "1");
    ASSERT_EQ(typed.size(), 2u);
    EXPECT_EQ(typed[1], '1');
    EXPECT_NE(typed[0], '\x1b');
  }
  // A letter cut short does not swallow the key after it.
  EXPECT_EQ(decode("\xe2\x82"
                   "1")
                .back(),
            '1');
  EXPECT_EQ(decode("\xe2\x82"
                   "1")
                .size(),
            2u);
}

}  // namespace
}  // namespace quimbrel
