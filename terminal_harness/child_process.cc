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

ChildSetup::ChildSetup(const std::string& program, const std::vector<std::string>& arguments,
                       const std::vector<std::pair<std::string, std::string>>& extraEnvironment,
                       std::string workingDirectory, std::optional<uid_t> uid,
                       std::optional<gid_t> gid)
    : workingDirectory_(std::move(workingDirectory)), uid_(uid), gid_(gid) {
  argumentStorage_.push_back(program);
  argumentStorage_.insert(argumentStorage_.end(), arguments.begin(), arguments.end());

  std::vector<std::pair<std::string, std::string>> environment = {{"TERM", "xterm-256color"},
                                                                  {"PATH", "/usr/bin:/bin"}};
  for (const auto& [name, value] : extraEnvironment) {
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
    if (name == "LINES" || name == "COLUMNS") continue;
    environmentStorage_.push_back(name + "=" + value);
  }

  for (auto& argument : argumentStorage_) argv_.push_back(argument.data());
  argv_.push_back(nullptr);
  for (auto& entry : environmentStorage_) envp_.push_back(entry.data());
  envp_.push_back(nullptr);
}

void ChildSetup::exec() const {
  struct sigaction defaults = {};
  defaults.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &defaults, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  if (::close_range(3, ~0U, 0) != 0) failInChild("close_range");
  if (!workingDirectory_.empty() && ::chdir(workingDirectory_.c_str()) != 0) failInChild("chdir");
  if (gid_ || uid_) {
    if (::setgroups(0, nullptr) != 0) failInChild("setgroups");
  }
  if (gid_ && ::setgid(*gid_) != 0) failInChild("setgid");
  if (uid_ && ::setuid(*uid_) != 0) failInChild("setuid");
  ::execve(argv_[0], argv_.data(), envp_.data());
  failInChild("execve");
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
  return -1;
}

void makeNonBlocking(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

}  // namespace terminal_harness::detail
