/*
 * Brings about failures through resource limits, one set in the options before the start, one on
 * the running session.
 */
#include "test_support/faults.h"

#include <sys/resource.h>

#include "test_support/file_image.h"

namespace quimbrel_testing {

void withFullDisk(terminal_harness::SessionOptions& options) {
  // One byte less than a whole record.
  options.limits.push_back({RLIMIT_FSIZE, kRecordSize - 1});
}

void takeFreeDescriptors(terminal_harness::TerminalSession& term) {
  term.setLimit(RLIMIT_NOFILE, 3);
}

}  // namespace quimbrel_testing
