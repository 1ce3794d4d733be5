/*
 * Prepares a program's arguments and environment before fork, then turns the forked child into
 * that program. The constructor copies what it needs out of the options and builds the pointer
 * arrays; exec changes the child in a fixed order and ends in execve or, through failInChild, in
 * exit code 127. The free functions cover resource limits, wait statuses and descriptors.
 */
#include "terminal_harness/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace terminal_harness::detail {
namespace {

// Only write(2): safe between fork and exec.
[[noreturn]] void failInChild(const char* what) {
  const char* reason = std::strerror(errno);
  const char* parts[] = {"terminal_harness: ", what, ": ", reason, "\n"};
  for (const char* part : parts) {
    if (::write(STDERR_FILENO, part, std::strlen(part)) < 0) break;
  }
  ::_exit(127);
}

}  // namespace

ChildSetup::ChildSetup(const SessionOptions& options)
    : workingDirectory_(options.workingDirectory),
      uid_(options.uid),
      gid_(options.gid),
      groups_(options.groups),
      limits_(options.limits) {
  argumentStorage_.push_back(options.program);
  argumentStorage_.insert(argumentStorage_.end(), options.arguments.begin(),
                          options.arguments.end());

  std::vector<std::pair<std::string, std::string>> environment = {{"TERM", "xterm-256color"},
                                                                  {"PATH", "/usr/bin:/bin"}};
  // A given name replaces the default, so TERM=dumb leaves one TERM entry; of two equal names the
  // later value wins.
  for (const auto& [name, value] : options.extraEnvironment) {
    bool replaced = false;
    for (auto& entry : environment) {
      if (entry.first == name) {
        entry.second = value;
        replaced = true;
      }
    }
    if (!replaced) environment.emplace_back(name, value);
  }
  for (const auto& [name, value] : environment) {
    // Dropped even when given, as curses programs would believe them over the terminal's real
    // size.
    if (name == "LINES" || name == "COLUMNS") continue;
    environmentStorage_.push_back(name + "=" + value);
  }

  // Pointers are taken only once both stores are complete: growing a vector later could move its
  // strings and leave argv_ or envp_ dangling.
  for (auto& argument : argumentStorage_) argv_.push_back(argument.data());
  argv_.push_back(nullptr);
  for (auto& entry : environmentStorage_) envp_.push_back(entry.data());
  envp_.push_back(nullptr);
}

void ChildSetup::exec() const {
  // Ignored signals and the mask survive execve, hence the reset. sigaction refuses SIGKILL and
  // SIGSTOP, so its result is not looked at.
  struct sigaction defaults = {};
  defaults.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &defaults, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  if (::close_range(3, ~0U, 0) != 0) failInChild("close_range");
  if (!workingDirectory_.empty() && ::chdir(workingDirectory_.c_str()) != 0) failInChild("chdir");
  // The groups and the group come before the user, because setuid away from root gives up the
  // right to change them.
  if (gid_ || uid_) {
    if (::setgroups(groups_.size(), groups_.data()) != 0) failInChild("setgroups");
  }
  if (gid_ && ::setgid(*gid_) != 0) failInChild("setgid");
  if (uid_ && ::setuid(*uid_) != 0) failInChild("setuid");
  for (const auto& [resource, value] : limits_) {
    if (setResourceLimit(0, resource, value) != 0) failInChild("setrlimit");
  }
  ::execve(argv_[0], argv_.data(), envp_.data());
  // Reached only when execve fails; it searches no PATH, so a bare program name is looked for in
  // the working directory.
  failInChild("execve");
}

int setResourceLimit(pid_t pid, int resource, rlim_t value) {
  const rlimit limit = {value, value};
  return ::prlimit(pid, static_cast<enum __rlimit_resource>(resource), &limit, nullptr);
}

ExitStatus statusFromWait(int waitStatus) {
  if (WIFEXITED(waitStatus)) return exitedWith(WEXITSTATUS(waitStatus));
  if (WIFSIGNALED(waitStatus)) return killedBy(WTERMSIG(waitStatus));
  return {};
}

int openProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
  }
#else
  (void)pid;
#endif
  // Also reached when the running kernel refuses the call, not just when the headers lack its
  // number.
  return -1;
}

void makeNonBlocking(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

}  // namespace terminal_harness::detail
