/*
 * Compares the menu's fixed texts, positions and accepted keys with expected values held apart
 * from them, then tries the key filter readMenuKey. Those last two tests feed it from
 * ScriptedConsole, whose queue plays the user and whose record of moves and text shows whether
 * reading touched the screen.
 */
#include "cleaner/menu_screen.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cleaner/run_menu.h"
#include "test_support/fixed_texts.h"

namespace quimbrel {
namespace {

using quimbrel_testing::kAllListsConfirmTexts;
using quimbrel_testing::kCleanTexts;
using quimbrel_testing::kConfirmTexts;
using quimbrel_testing::kMenuTexts;

TEST(MenuScreen, MenuLinesInDrawingOrder) {
  // Ends the test on a size mismatch, since the loop indexes both arrays with the same i.
  ASSERT_EQ(kMenuLines.size(), std::size(kMenuTexts));
  for (std::size_t i = 0; i < kMenuLines.size(); ++i) {
    SCOPED_TRACE("menu line " + std::to_string(i + 1));
    EXPECT_EQ(kMenuLines[i].column, kMenuTexts[i].column);
    EXPECT_EQ(kMenuLines[i].row, kMenuTexts[i].row);
    EXPECT_EQ(kMenuLines[i].text, kMenuTexts[i].text);
  }
}

TEST(MenuScreen, CleanAndConfirmationLinesOfEachList) {
  for (ListKind kind : kAllListKinds) {
    const int number = listNumber(kind);
    SCOPED_TRACE("list " + std::to_string(number));
    // List 2, for example, has its clean line in row 10, its confirmation in row 17 and its texts
    // at index 1.
    EXPECT_EQ(listLineRow(kind), 8 + number);
    EXPECT_EQ(confirmationRow(kind), 15 + number);
    EXPECT_EQ(cleanLine(kind), kCleanTexts[number - 1]);
    EXPECT_EQ(confirmLine(kind), kConfirmTexts[number - 1]);
    EXPECT_EQ(allListsConfirmLine(kind), kAllListsConfirmTexts[number - 1]);
  }
}

TEST(MenuScreen, PromptAndCommandPositions) {
  EXPECT_EQ(kPromptColumn, 8);
  EXPECT_EQ(kPromptRow, 20);
  EXPECT_EQ(kCommandColumn, 8);
}

TEST(MenuScreen, MenuKeysAreEscapeAndTheDigitsOneToFiveAndNine) {
  const std::string_view accepted("123459\x1b");
  for (int code = 0; code < 256; ++code) {
    // Codes from 128 on turn negative where char is signed; both searches get the same c, so the
    // comparison still holds.
    const char c = static_cast<char>(code);
    EXPECT_EQ(kMenuKeys.find(c) != std::string_view::npos,
              accepted.find(c) != std::string_view::npos)
        << "character code " << code;
  }
}

// A console that hands out scripted keys and notes anything written.
class ScriptedConsole final : public TextConsole {
 public:
  explicit ScriptedConsole(std::string_view keys) : keys_(keys.begin(), keys.end()) {}

  void moveCursor(int16_t, int16_t) override { ++moves_; }
  int16_t writeText(std::string_view text) override {
    written_ += text;
    return 0;
  }
  void showWritten() override {}
  char waitKey() override {
    // readMenuKey loops until an accepted key comes, so a used-up script has to throw to end the
    // test.
    if (keys_.empty()) throw std::logic_error("waited for a key that never comes");
    const char key = keys_.front();
    keys_.pop_front();
    return key;
  }
  void closeConsole() override { throw std::logic_error("closed"); }

  std::size_t keysLeft() const { return keys_.size(); }
  int moves() const { return moves_; }
  const std::string& written() const { return written_; }

 private:
  std::deque<char> keys_;
  int moves_ = 0;
  std::string written_;
};

TEST(ReadMenuKey, DropsOtherKeysWithoutATrace) {
  ScriptedConsole console("\xe9\x7f\x03\b0678a \r\nZ5");
  EXPECT_EQ(readMenuKey(console, kMenuKeys), '5');
  EXPECT_EQ(console.keysLeft(), 0u);
  EXPECT_EQ(console.written(), "");
  EXPECT_EQ(console.moves(), 0);
}

TEST(ReadMenuKey, TakesOnlyTheFirstAcceptedKey) {
  // The literal is split because a hex escape takes in every hex digit after it: 1 and 2 would
  // join \x1b. Two reads leave the 2 queued.
  ScriptedConsole console(std::string("x\x1b") + "12");
  EXPECT_EQ(readMenuKey(console, kMenuKeys), '\x1b');
  EXPECT_EQ(readMenuKey(console, kMenuKeys), '1');
  EXPECT_EQ(console.keysLeft(), 1u);
}

}  // namespace
}  // namespace quimbrel
