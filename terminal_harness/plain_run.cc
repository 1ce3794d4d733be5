/*
 * Runs a program with its output and error going to two pipes and collects both texts until the
 * pipes end or the time is up. The child is then killed if it was too slow, and is reaped in
 * either case.
 */
#include "terminal_harness/plain_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "terminal_harness/child_process.h"

namespace terminal_harness {

PlainRun runWithoutTerminal(const SessionOptions& options) {
  int outPipe[2];
  int errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("terminal_harness: pipe2: ") + std::strerror(errno));
  }
  const detail::ChildSetup child(options);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error(std::string("terminal_harness: fork: ") + strerror(errno));
  if (pid == 0) {
    ::setsid();
    // Standard input is at its end from the start. The copies made by dup2 lack the close-on-exec
    // flag, so they outlast execve while the pipe originals do not.
    const int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, STDIN_FILENO);
    ::dup2(outPipe[1], STDOUT_FILENO);
    ::dup2(errPipe[1], STDERR_FILENO);
    child.exec();
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);

  PlainRun run;
  struct Stream {
    int fd;
    std::string* text;
  };
  std::vector<Stream> open = {{outPipe[0], &run.standardOutput}, {errPipe[0], &run.standardError}};
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  bool timedOut = false;
  // Ends when both pipes report end of file, which needs every write end closed, the parent's own
  // included. A descendant that keeps one open holds the loop until the deadline.
  while (!open.empty()) {
    std::vector<pollfd> fds;
    for (const Stream& stream : open) fds.push_back({stream.fd, POLLIN, 0});
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    // The deadline covers the whole run, so output does not extend it. An interrupted poll returns
    // -1 with no events set, and the loop simply goes round again.
    if (left <= 0 || ::poll(fds.data(), fds.size(), static_cast<int>(left)) == 0) {
      timedOut = true;
      break;
    }
    // Backwards, so that erasing entry i leaves the lower entries of open in step with fds.
    for (std::size_t i = fds.size(); i-- > 0;) {
      if (fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        open[i].text->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
  for (const Stream& stream : open) ::close(stream.fd);
  // Must come before waitpid, which would otherwise wait for a child that may never end.
  if (timedOut) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.status = timedOut ? ExitStatus{} : detail::statusFromWait(status);
  return run;
}

}  // namespace terminal_harness
