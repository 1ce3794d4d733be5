#include "terminal_harness/vt_input_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace terminal_harness::detail {
namespace {

// What the filter passes on for the program's output read in `reads`.
std::vector<std::string> filtered(const std::vector<std::string>& reads) {
  VtInputFilter filter;
  std::vector<std::string> out;
  for (const std::string& read : reads) out.push_back(filter.feed(read));
  return out;
}

TEST(VtInputFilter, SpellsOutARepeatOfThePrintableCharacterBeforeIt) {
  struct Case {
    std::vector<std::string> reads;
    std::vector<std::string> passed;
  } cases[] = {
      {{"-\x1b[3b|"}, {"----|"}},
      {{"-\x1b[b"}, {"--"}},                       // no count: once
      {{"-\x1b[", "2b"}, {"-", "--"}},             // cut by a read
      {{"\n\x1b[3b"}, {"\n\x1b[3b"}},              // nothing printable before it
      {{"-\x1b[1m\x1b[3b"}, {"-\x1b[1m\x1b[3b"}},  // not right behind the character
      {{"-\x1b[1;2b"}, {"-\x1b[1;2b"}},            // not a plain count
      {{"-\x1b[5000b"}, {std::string(1001, '-')}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(filtered(c.reads), c.passed) << ::testing::PrintToString(c.reads);
  }
}

TEST(VtInputFilter, HoldsBackAnEscapeSequenceUntilItsEndHasArrived) {
  struct Case {
    std::vector<std::string> reads;
    std::vector<std::string> passed;
  } cases[] = {
      {{"ab\x1b]0;ti", "tle\x07z"}, {"ab", "\x1b]0;title\x07z"}},
      {{"\x1b]2;a\x1b", "\\b"}, {"", "\x1b]2;a\x1b\\b"}},
      {{"\x1b", "[1mX"}, {"", "\x1b[1mX"}},
      {{"\x1b(", "0q"}, {"", "\x1b(0q"}},
      {{"\x1b]0;title\x07"}, {"\x1b]0;title\x07"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(filtered(c.reads), c.passed) << ::testing::PrintToString(c.reads);
  }
}

}  // namespace
}  // namespace terminal_harness::detail
