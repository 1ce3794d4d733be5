#include "cleaner/menu_screen.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cleaner/run_menu.h"

namespace quimbrel {
namespace {

struct Placed {
  int column;
  int row;
  std::string_view text;
  std::size_t length;
};

TEST(MenuScreen, MenuLinesInDrawingOrder) {
  const Placed expected[] = {
      {1, 2, "  With this program you can \"clean\" the High Score Lists Quimbrel 3.1", 69},
      {1, 3, "  -------------------------------------------------------------------", 69},
      {8, 5, "  Choose the list you want to clean..", 37},
      {8, 6, "  Elige la lista que quieres limpiar..", 38},
      {8, 9, "  1  =  Adding + Sumar + Optellen", 33},
      {8, 10, "  2  =  Subtracting - Restar - Aftrekken", 40},
      {8, 11, "  3  =  Multiplying x Multiplicar x Vermenig.", 45},
      {8, 12, "  4  =  Dividing : Dividir : Delen", 34},
      {8, 13, "  5  =  All Lists Todo Alles ", 29},
      {8, 14, "  9  =  Exit", 12},
  };
  ASSERT_EQ(kMenuLines.size(), std::size(expected));
  for (std::size_t i = 0; i < kMenuLines.size(); ++i) {
    SCOPED_TRACE("menu line " + std::to_string(i + 1));
    EXPECT_EQ(kMenuLines[i].column, expected[i].column);
    EXPECT_EQ(kMenuLines[i].row, expected[i].row);
    EXPECT_EQ(kMenuLines[i].text, expected[i].text);
    EXPECT_EQ(kMenuLines[i].text.size(), expected[i].length);
  }
  EXPECT_EQ(kMenuLines[1].text, "  " + std::string(67, '-'));
}

struct CommandLines {
  ListKind kind;
  int listRow;
  int confirmRow;
  std::string_view clean;
  std::string_view confirm;
  std::size_t confirmLength;
  std::string_view allLists;
};

TEST(MenuScreen, CleanAndConfirmationLinesOfEachList) {
  const CommandLines expected[] = {
      {ListKind::Adding, 9, 16, "  1  =  Clean + Limpio + Schoon                 ",
       "  High Score list of Adding is clean now.     ", 46,
       "  High Score list of Adding is clean now.          "},
      {ListKind::Subtracting, 10, 17, "  2  =  Clean - Limpio - Schoon                 ",
       "  High Score list of Subtracting is clean now.     ", 51,
       "  High Score list of Subtracting is clean now.     "},
      {ListKind::Multiplying, 11, 18, "  3  =  Clean x Limpio x Schoon                 ",
       "  High Score list of Multiplying is clean now.     ", 51,
       "  High Score list of Multiplying is clean now.     "},
      {ListKind::Dividing, 12, 19, "  4  =  Clean : Limpio : Schoon                 ",
       "  High Score list of Dividing is clean now.     ", 48,
       "  High Score list of Dividing is clean now.        "},
  };
  for (const CommandLines& list : expected) {
    SCOPED_TRACE("list " + std::to_string(listNumber(list.kind)));
    EXPECT_EQ(listLineRow(list.kind), list.listRow);
    EXPECT_EQ(confirmationRow(list.kind), list.confirmRow);
    EXPECT_EQ(cleanLine(list.kind), list.clean);
    EXPECT_EQ(cleanLine(list.kind).size(), 48u);
    EXPECT_EQ(confirmLine(list.kind), list.confirm);
    EXPECT_EQ(confirmLine(list.kind).size(), list.confirmLength);
    EXPECT_EQ(allListsConfirmLine(list.kind), list.allLists);
    EXPECT_EQ(allListsConfirmLine(list.kind).size(), 51u);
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
    if (keys_.empty()) throw std::logic_error("waited for a key that never comes");
    const char key = keys_.front();
    keys_.pop_front();
    return key;
  }
  [[noreturn]] void closeConsole() override { throw std::logic_error("closed"); }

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
  ScriptedConsole console(std::string("x\x1b") + "12");
  EXPECT_EQ(readMenuKey(console, kMenuKeys), '\x1b');
  EXPECT_EQ(readMenuKey(console, kMenuKeys), '1');
  EXPECT_EQ(console.keysLeft(), 1u);
}

}  // namespace
}  // namespace quimbrel
