// One way to make each fault a run can meet, for every test that needs it.
#pragma once

#include <sys/types.h>

#include "terminal_harness/terminal_session.h"

namespace quimbrel_testing {

// The unprivileged user and group a test that runs as root runs the
// program as, so that file modes apply to it: nobody and nogroup.
inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNogroup = 65534;

// A full disk: the program starts under a file-size limit that no save of
// the record fits.
void withFullDisk(terminal_harness::SessionOptions& options);

// No descriptor left: the running program may have none open beyond its
// standard input, output and error. (Set once it runs: its loader needs
// one.)
void takeFreeDescriptors(terminal_harness::TerminalSession& term);

}  // namespace quimbrel_testing
