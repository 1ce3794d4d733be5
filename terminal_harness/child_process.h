// What both ways of running a program share: how the child process is set
// up between fork and exec, and how its end is read. Internal to the
// harness.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "terminal_harness/terminal_session.h"

namespace terminal_harness::detail {

// Everything the child needs, prepared before fork so that the child only
// makes system calls.
class ChildSetup {
 public:
  // Takes the options' program, arguments, environment, working directory,
  // user, group and limits.
  explicit ChildSetup(const SessionOptions& options);

  // In the child, with its standard descriptors 0, 1 and 2 in place: puts
  // every signal back to its default and unblocks it, closes every other
  // descriptor, changes to the working directory, drops to the user and
  // group if asked, sets the limits, and executes the program. On any
  // failure it writes the reason to descriptor 2 and exits with code 127.
  [[noreturn]] void exec() const;

 private:
  std::vector<std::string> argumentStorage_;
  std::vector<std::string> environmentStorage_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
  std::string workingDirectory_;
  std::optional<uid_t> uid_;
  std::optional<gid_t> gid_;
  std::vector<gid_t> groups_;
  std::vector<std::pair<int, rlim_t>> limits_;
};

// setrlimit/prlimit for `pid` (0: this process), soft and hard limit alike.
int setResourceLimit(pid_t pid, int resource, rlim_t value);

ExitStatus statusFromWait(int waitStatus);

// A descriptor that becomes readable when the process ends, or -1 where the
// system has none (the caller then checks with waitpid now and then).
int openProcessDescriptor(pid_t pid);

// Makes the descriptor non-blocking and close-on-exec.
void makeNonBlocking(int fd);

}  // namespace terminal_harness::detail
