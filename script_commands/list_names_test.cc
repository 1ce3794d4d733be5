/*
 * Checks parseCleanTarget and namedLists against tables of inputs and expected results, with
 * refused words beside the accepted ones.
 */
#include "script_commands/list_names.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace quimbrel {
namespace {

using T = CleanTarget;

TEST(CleanTargetTest, TakesTheListWordsAndTheMenusDigits) {
  const std::pair<const char*, CleanTarget> taken[] = {
      {"adding", T::Adding},
      {"subtracting", T::Subtracting},
      {"multiplying", T::Multiplying},
      {"dividing", T::Dividing},
      {"all", T::All},
      {"1", T::Adding},
      {"2", T::Subtracting},
      {"3", T::Multiplying},
      {"4", T::Dividing},
      {"5", T::All},
  };
  for (const auto& [word, target] : taken) EXPECT_EQ(parseCleanTarget(word), target) << word;
  // Any case, as --show prints the names or a user shouts them.
  for (const auto& [word, target] : {std::pair{"Adding", T::Adding},
                                     {"ALL", T::All},
                                     {"dIvIdInG", T::Dividing},
                                     {"Multiplying", T::Multiplying}}) {
    EXPECT_EQ(parseCleanTarget(word), target) << word;
  }
  // Near misses of accepted words: "12" and "addings" would pass a prefix match, "all " and " 1" a
  // trimming one. The last word is two literals because the hex escape would otherwise take in the
  // d's behind it; its first byte is negative where char is signed.
  for (const char* word :
       {"", "0", "6", "9", "add", "all ", " 1", "12", "01", "esc", "--all", "addings",
        "\xC0"
        "dding"}) {
    // The quotes in the message make the empty word and the blanks visible.
    EXPECT_EQ(parseCleanTarget(word), std::nullopt) << "'" << word << "'";
  }
}

// Each list once, in the order first named; All the four in file order.
TEST(NamedListsTest, NamesEachListOnceInTheOrderFirstNamed) {
  using enum ListKind;
  // A repeated list, All after a single list, a single list after All, and no target. In the
  // second case Multiplying keeps its first place and All appends only the other three.
  const struct {
    std::vector<CleanTarget> targets;
    std::vector<ListKind> lists;
  } cases[] = {
      {{T::Dividing, T::Subtracting, T::Dividing}, {Dividing, Subtracting}},
      {{T::Multiplying, T::All}, {Multiplying, Adding, Subtracting, Dividing}},
      {{T::All, T::Adding}, {Adding, Subtracting, Multiplying, Dividing}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(namedLists(c.targets), c.lists);
}

}  // namespace
}  // namespace quimbrel
