// Who the tests run as. Root ignores file modes: a test of a mode runs the
// program as another user when it runs as root, and a test that gives a
// file to another user needs root.
#pragma once

#include <sys/types.h>
#include <unistd.h>

namespace quimbrel_testing {

// The unprivileged user and group a test that runs as root runs the
// program as, so that file modes apply to it: nobody and nogroup.
inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNogroup = 65534;

inline bool runningAsRoot() {
  return ::geteuid() == 0;
}

}  // namespace quimbrel_testing
