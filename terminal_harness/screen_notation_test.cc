/*
 * Compares parsed blocks with images written out by hand, then writes an image as notation and
 * parses it back. The cases include near misses that must stay text: an unknown mark letter, a
 * mark never closed and a count that is no number.
 */
#include "terminal_harness/screen_notation.h"

#include <gtest/gtest.h>

namespace terminal_harness::detail {
namespace {

TEST(ScreenNotation, MarksAttributesAndRepeatsRows) {
  struct Case {
    const char* block;
    ScreenImage image;
  } cases[] = {
      {"ab|", {"ab|", "  |"}},
      {"\na{b:bc}d|\n", {"abcd|", " bb |"}},
      {"{r:[ OK ]}{R:x}|", {"[ OK ]x|", "rrrrrrR|"}},
      {"│{b:(X)}│|", {"│(X)│|", " bbb |"}},  // one mark a cell, whatever its bytes
      {"  |*3\nab|", {"  |\n  |\n  |\nab|", "  |\n  |\n  |\n  |"}},
      {"a{{b|", {"a{b|", "   |"}},
      {"a{x:b}|", {"a{x:b}|", "      |"}},  // not a mark
      {"a{b:b|", {"a{b:b|", "     |"}},     // never closed: text
      {"ab|*x", {"ab|*x", "     "}},        // not a count
  };
  for (const Case& c : cases) {
    const ScreenImage parsed = parseScreen(c.block);
    EXPECT_EQ(parsed.text, c.image.text) << c.block;
    EXPECT_EQ(parsed.attributes, c.image.attributes) << c.block;
  }
}

TEST(ScreenNotation, WritesWhatItReads) {
  // The two middle rows hold a bold '{' and a bold blank, so each needs a doubled brace inside a
  // mark, and being identical they collapse to one row with "*2".
  const ScreenImage image{"x  |\n{  |\n{  |\nab |", "   |\nbb |\nbb |\n  r|"};
  EXPECT_EQ(notationOf(image), "x  |\n{b:{{ } |*2\nab{r: }|");
  EXPECT_EQ(notationOf(image, false), "x  |\n{b:{{ } |\n{b:{{ } |\nab{r: }|");
  EXPECT_EQ(parseScreen(notationOf(image)), image);
}

}  // namespace
}  // namespace terminal_harness::detail
