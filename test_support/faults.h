// One way to make each fault a run can meet, for every test that needs it.
#pragma once

#include "terminal_harness/terminal_session.h"
#include "test_support/test_user.h"

namespace quimbrel_testing {

// A full disk: the program starts under a file-size limit that no save of
// the record fits.
void withFullDisk(terminal_harness::SessionOptions& options);

// No descriptor left: the running program may have none open beyond its
// standard input, output and error. (Set once it runs: its loader needs
// one.)
void takeFreeDescriptors(terminal_harness::TerminalSession& term);

}  // namespace quimbrel_testing
