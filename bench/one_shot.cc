/*
 * Runs a list of commands one after the other and measures the wall time of the whole list. File
 * actions and argument arrays are built for all commands first, so the clock covers only spawning,
 * running and reaping. Each command is then spawned and reaped before the next one starts, against
 * one deadline shared by the list. All of them write standard error to the same in-memory file,
 * which is read back only when a command ends badly; that failure leaves the rest of the list
 * unstarted.
 */
#include "bench/one_shot.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <sstream>

namespace quimbrel_bench {
namespace {

using Clock = std::chrono::steady_clock;

std::runtime_error systemError(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

// What a command wrote on standard error, kept in memory.
class ErrorStream {
 public:
  // Close-on-exec keeps this descriptor out of the commands; they get standard error through the
  // duplicate that Actions asks for.
  ErrorStream() : fd_(::memfd_create("stderr", MFD_CLOEXEC)) {
    if (fd_ < 0) throw systemError("memfd_create");
  }
  ~ErrorStream() { ::close(fd_); }
  ErrorStream(const ErrorStream&) = delete;
  ErrorStream& operator=(const ErrorStream&) = delete;

  int fd() const { return fd_; }
  std::string text() const {
    std::string text;
    char buffer[4096];
    ssize_t n;
    // pread takes its own offset, so reading leaves alone the file position that the commands'
    // duplicates share. A result of 0 at the end of the file, or an error, ends the loop.
    for (off_t at = 0; (n = ::pread(fd_, buffer, sizeof buffer, at)) > 0; at += n) {
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
  }

 private:
  int fd_;
};

// The file actions every command gets: /dev/null in, /dev/null out,
// standard error kept; and its directory.
class Actions {
 public:
  explicit Actions(int errorFd) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // The duplicate does not inherit close-on-exec, so it outlives the exec. It shares the file
    // position with errorFd, so a later command's messages follow the earlier ones instead of
    // overwriting them.
    posix_spawn_file_actions_adddup2(&actions_, errorFd, STDERR_FILENO);
  }
  Actions(int errorFd, const std::filesystem::path& directory) : Actions(errorFd) {
    directory_ = directory.string();
    // The change of directory happens in the child before the exec, so a relative program path is
    // looked up from there.
    posix_spawn_file_actions_addchdir_np(&actions_, directory_.c_str());
  }
  ~Actions() { posix_spawn_file_actions_destroy(&actions_); }
  Actions(const Actions&) = delete;
  Actions& operator=(const Actions&) = delete;

  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
  std::string directory_;
};

// Everything a command needs, made before the clock starts.
struct Prepared {
  std::vector<std::string> argumentStorage;
  // Points into argumentStorage and ends with a null pointer, so the strings must not move or
  // change once this is filled.
  std::vector<char*> argv;
  std::unique_ptr<Actions> actions;
};

std::string describe(const Command& command) {
  std::string text = command.program;
  for (const std::string& argument : command.arguments) text += " " + argument;
  return text + " (in " + command.workingDirectory.string() + ")";
}

// Waits for the process to end, at most until `deadline`; kills it then.
// Returns the status from wait4.
int reap(pid_t pid, Clock::time_point deadline, const Command& command) {
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A pidfd becomes readable when its process ends, which lets poll wait for the exit with a
    // time limit.
    pollfd ended = {pidfd, POLLIN, 0};
    // Whole milliseconds count: with 0.9 ms left, `left` is 0, poll is skipped and the command is
    // treated as out of time.
    const int ready = left > 0 ? ::poll(&ended, 1, static_cast<int>(left)) : 0;
    ::close(pidfd);
    // The killed child is waited for before the throw, so that it does not stay behind as a
    // zombie.
    if (ready == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      throw RunFailure("still running after the time allowed: " + describe(command));
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw systemError("waitpid");
  }
  return status;
}

}  // namespace

double runInTurn(const std::vector<Command>& commands, std::chrono::milliseconds timeout) {
  static char termVariable[] = "TERM=xterm-256color";
  static char pathVariable[] = "PATH=/usr/bin:/bin";
  static char* environment[] = {termVariable, pathVariable, nullptr};

  ErrorStream errors;
  std::vector<Prepared> prepared(commands.size());
  for (std::size_t i = 0; i < commands.size(); ++i) {
    Prepared& p = prepared[i];
    p.argumentStorage.push_back(commands[i].program);
    for (const std::string& argument : commands[i].arguments) p.argumentStorage.push_back(argument);
    // Runs only after the last push_back, since a growing vector would move the strings and leave
    // these pointers dangling.
    for (std::string& argument : p.argumentStorage) p.argv.push_back(argument.data());
    p.argv.push_back(nullptr);
    p.actions = commands[i].workingDirectory.empty()
                    ? std::make_unique<Actions>(errors.fd())
                    : std::make_unique<Actions>(errors.fd(), commands[i].workingDirectory);
  }

  // Set once for the list: with 300 s allowed and 290 s used up, the next command has 10 s.
  const auto deadline = Clock::now() + timeout;
  const Clock::time_point started = Clock::now();
  for (std::size_t i = 0; i < commands.size(); ++i) {
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, prepared[i].argv[0], prepared[i].actions->get(), nullptr,
                                     prepared[i].argv.data(), environment);
    if (failed != 0) {
      // posix_spawn returns its error number, while systemError reads errno.
      errno = failed;
      throw systemError("posix_spawn " + describe(commands[i]));
    }
    const int status = reap(pid, deadline, commands[i]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::ostringstream said;
      said << describe(commands[i]) << " ended with "
           << (WIFEXITED(status) ? "exit code " : "signal ")
           << (WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status)) << "; it said:\n"
           << errors.text();
      throw RunFailure(said.str());
    }
  }
  const Clock::time_point ended = Clock::now();
  return std::chrono::duration<double, std::milli>(ended - started).count();
}

}  // namespace quimbrel_bench
