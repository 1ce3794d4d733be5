/*
 * Tells when a save has reached its end by following the directory's inotify events. The
 * constructor opens one non-blocking descriptor, and drain and waitForSave both read from it, so
 * an event that one has taken is gone for the other. Events queue up from the constructor on;
 * drain belongs before the save being timed, or an earlier save's events would count for it.
 */
#include "bench/save_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <stdexcept>
#include <string_view>

#include "bench/run_failure.h"

namespace quimbrel_bench {

SaveWatch::SaveWatch(const std::filesystem::path& directory) {
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0 ||
      ::inotify_add_watch(fd_, directory.c_str(), IN_MOVED_TO | IN_CREATE | IN_CLOSE_NOWRITE) < 0) {
    throw std::runtime_error("inotify on " + directory.string());
  }
}

SaveWatch::~SaveWatch() {
  ::close(fd_);
}

void SaveWatch::drain() {
  alignas(inotify_event) char buffer[4096];
  while (::read(fd_, buffer, sizeof buffer) > 0) {
  }
}

SaveWatch::Clock::time_point SaveWatch::waitForSave(bool withBackup,
                                                    std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  bool dataNamed = false;
  // With no backup expected, this condition is met from the start.
  bool backupNamed = !withBackup;
  for (;;) {
    pollfd readable = {fd_, POLLIN, 0};
    // Worked out anew each round, so that events about other files cannot stretch the timeout.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || ::poll(&readable, 1, static_cast<int>(left)) <= 0) {
      throw RunFailure(!dataNamed     ? "no save within the time allowed"
                       : !backupNamed ? "the save made no backup"
                                      : "the directory was not flushed after the save");
    }
    alignas(inotify_event) char buffer[4096];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    const Clock::time_point seen = Clock::now();
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      // The kernel pads a name with zeros; the name ends at the first.
      const std::string_view name = event->len > 0 ? event->name : "";
      if ((event->mask & IN_MOVED_TO) != 0 && name == "quimbrel.dat") {
        dataNamed = true;
      } else if ((event->mask & (IN_MOVED_TO | IN_CREATE)) != 0 && name == "quimbrel.dat~") {
        backupNamed = true;
      } else if (dataNamed && backupNamed && (event->mask & IN_CLOSE_NOWRITE) != 0 &&
                 event->len == 0) {
        // A length of 0 marks an event about the watched directory itself; a file in it that is
        // closed after reading comes with its name and does not end the wait.
        return seen;
      }
    }
  }
}

}  // namespace quimbrel_bench
