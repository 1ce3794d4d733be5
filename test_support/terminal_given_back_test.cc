/*
 * Runs small system programs on a test terminal and checks the verdict on what they leave behind.
 * One test varies the bytes written, the other the terminal modes.
 */
#include "test_support/terminal_given_back.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quimbrel_testing {
namespace {

using terminal_harness::exitedWith;
using terminal_harness::SessionOptions;
using terminal_harness::TerminalSession;

// Whether the terminal counts as given back after `program` ran on it.
bool givenBackAfter(const std::string& program, std::vector<std::string> arguments) {
  SessionOptions options;
  options.program = program;
  options.arguments = std::move(arguments);
  TerminalSession term(options);
  // The run must be over before the terminal is judged. An exit code other than 0 fails the test
  // here, so a program that could not do its work is not mistaken for a result.
  EXPECT_EQ(term.waitExit(), exitedWith(0));
  return static_cast<bool>(terminalGivenBack(term));
}

TEST(TerminalGivenBack, HoldsOnlyWhenTheRunLeftTheTerminalAsItWas) {
  struct Case {
    const char* what;
    std::string output;
    bool givenBack;
  } cases[] = {
      {"nothing written", "", true},
      {"a title between push and pop", "\x1b[22;0t\x1b]0;x\x07\x1b[23;0t", true},
      {"a title never pushed", "\x1b]2;x\x07", false},
      {"a title after the pop", "\x1b[22;0t\x1b[23;0t\x1b]0;x\x07", false},
      {"a push never popped", "\x1b[22;0t", false},
      {"a pop before its push", "\x1b[23;0t\x1b[22;0t", false},
      {"the cursor left hidden", "\x1b[?25l", false},
      {"the alternate screen left active", "\x1b[?1049h", false},
  };
  for (const Case& c : cases) {
    // The format "%s" makes printf pass the bytes on unchanged; the escape characters are already
    // real bytes in the C++ strings.
    EXPECT_EQ(givenBackAfter("/bin/printf", {"%s", c.output}), c.givenBack) << c.what;
  }
}

TEST(TerminalGivenBack, FailsWhenTheModesChanged) {
  // stty raw changes the modes without writing any sequence, so the comparison of modes alone has
  // to catch it.
  EXPECT_FALSE(givenBackAfter("/bin/stty", {"raw"}));
}

}  // namespace
}  // namespace quimbrel_testing
