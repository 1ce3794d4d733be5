// Whether a program that has ended left the terminal as the user had it.
#pragma once

#include <string_view>

#include "terminal_harness/terminal_session.h"
#include "terminal_harness/verdict.h"

namespace quimbrel_testing {

// The pop of the user's title. A console that came up pushed the title
// once, so this must be in its output.
inline constexpr std::string_view kTitlePop = "\x1b[23;0t";

// After the program has ended: the terminal's modes are those it had before
// the run, the alternate screen is left, the cursor shows, and the title
// stack is as before: no pop comes before its push, every title the
// program set lies between a push of the user's title and its pop, and
// every push has been popped.
terminal_harness::Verdict terminalGivenBack(const terminal_harness::TerminalSession& term);

}  // namespace quimbrel_testing
