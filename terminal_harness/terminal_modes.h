// Terminal modes as text, for comparing them in a test.
#pragma once

#include <termios.h>

#include <string>

namespace terminal_harness {

// The modes as readable text: the four flag words in hex with the names of
// the best-known flags set, every control character and the speeds. Two
// sets of modes are the same exactly when their texts are, so
//   EXPECT_EQ(describeModes(term.modesNow()), describeModes(term.modesAtStart()));
// compares them and shows the difference.
std::string describeModes(const termios& modes);

}  // namespace terminal_harness
