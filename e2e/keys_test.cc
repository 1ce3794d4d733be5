// Which typed keys the menu takes, in what order, and how many it keeps.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "e2e/quimbrel_fixture.h"
#include "e2e/screens.h"

namespace quimbrel_e2e {
namespace {

class KeysTest : public SampleFileTest {};

// Keys without a character, keys whose character is not a menu key, and
// keys the terminal itself could act on. Several sequences carry the bytes
// of menu keys (1, 2, 5, 9, ESC) that a decoder must not let through.
// clang-format off
constexpr NamedKey kIgnoredKeys[] = {
    {"Up", "\x1b[A"},
    {"Down", "\x1b[B"},
    {"Right in application mode", "\x1bOC"},
    {"F1", "\x1bOP"},
    {"F1 (Linux console)", "\x1b[[A"},
    {"F5", "\x1b[15~"},
    {"Shift+F5", "\x1b[15;2~"},
    {"F12", "\x1b[24~"},
    {"Home", "\x1b[H"},
    {"Home (vt220)", "\x1b[1~"},
    {"PgUp", "\x1b[5~"},
    {"Delete", "\x1b[3~"},
    {"Mouse press at column 18, row 21 (X10)", "\x1b[M 25"},
    {"Mouse press at column 18, row 21 (SGR)", "\x1b[<0;18;21M"},
    {"Mouse release at column 18, row 21 (SGR)", "\x1b[<0;18;21m"},
    {"Focus in", "\x1b[I"},
    {"Alt+1", "\x1b" "1"},
    {"Alt+9", "\x1b" "9"},
    {"0", "0"},
    {"6", "6"},
    {"7", "7"},
    {"8", "8"},
    {"a", "a"},
    {"Space", " "},
    {"Enter", "\r"},
    {"Tab", "\t"},
    {"Backspace", "\x7f"},
    {"e acute (UTF-8)", "\xc3\xa9"},
    {"Ctrl+S", "\x13"},
    {"Ctrl+Q", "\x11"},
    {"Ctrl+Z", "\x1a"},
};
// clang-format on

// After the ignored keys, 4: its screen shows that none of them ran a
// command or ended the run, and that the program still waits. Each key is
// sent in a write of its own, as a terminal sends it.
TEST_F(KeysTest, KeysOutsideTheMenuChangeNothing) {
  TerminalSession term(session());
  ASSERT_TRUE(term.expectScreen(kMenu));
  for (const NamedKey& key : kIgnoredKeys) term.type(key.bytes);
  term.type("4");
  ASSERT_TRUE(term.expectScreen(kAfter4)) << "after all of the ignored keys, then 4";

  term.type("9");
  ASSERT_EQ(term.waitExit(), exitedWith(0));
  EXPECT_TRUE(sameFileBytes(afterKeys(original_, "4"), readDataFile()));
}

TEST_F(KeysTest, KeysTypedTogetherAreCarriedOutInOrder) {
  TerminalSession term(session());
  ASSERT_TRUE(term.expectScreen(kMenu));
  term.type("129");
  ASSERT_EQ(term.waitExit(), exitedWith(0));
  EXPECT_TRUE(sameFileBytes(afterKeys(original_, "12"), readDataFile()));
}

// 71 keys reach the program at one moment of taking in input: the first 64
// wait, the rest are lost. The 64th is 2 and is carried out; the 65th is 3
// and is lost, like the 9 at the end. 4 typed afterwards shows that the run
// goes on.
TEST_F(KeysTest, KeysBeyondTheSixtyFourWaitingAreLost) {
  TerminalSession term(session());
  ASSERT_TRUE(term.expectScreen(kMenu));
  const std::string keys = "1" + std::string(62, 'x') + "23" + std::string(5, 'x') + "9";
  ASSERT_EQ(keys.size(), 71u);
  term.typeWhileStopped(keys);
  ASSERT_TRUE(term.expectScreen(kAfter1And2));
  term.type("4");
  ASSERT_TRUE(term.expectScreen(kAfter1And2And4));

  term.type("9");
  ASSERT_EQ(term.waitExit(), exitedWith(0));
  EXPECT_TRUE(sameFileBytes(afterKeys(original_, "124"), readDataFile()));
}

}  // namespace
}  // namespace quimbrel_e2e
