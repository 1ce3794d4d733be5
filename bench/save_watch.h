// Sees, from outside, when a save of "quimbrel.dat" is on the disk. A save
// that is durable ends with the data file's name set (a rename onto it, or
// an exchange of names) and then the directory flushed through a descriptor
// opened for reading, which is closed after the flush; a first save with
// its backup also gives "quimbrel.dat~" a file (a link or a rename). An
// inotify watch on the directory sees the names set and the directory's
// close, in that order.
#pragma once

#include <chrono>
#include <filesystem>

#include "terminal_harness/terminal_session.h"

namespace quimbrel_bench {

class SaveWatch {
 public:
  using Clock = terminal_harness::TerminalSession::Clock;

  // Throws std::runtime_error when the directory cannot be watched.
  explicit SaveWatch(const std::filesystem::path& directory);
  ~SaveWatch();
  SaveWatch(const SaveWatch&) = delete;
  SaveWatch& operator=(const SaveWatch&) = delete;

  // Forgets what happened so far.
  void drain();

  // Waits until the data file's name was set, and the backup's too when
  // `withBackup`, and then the directory itself was closed after a
  // read-only open. Returns when that close was seen; throws RunFailure
  // after `timeout`, saying what was missing.
  Clock::time_point waitForSave(bool withBackup, std::chrono::milliseconds timeout);

 private:
  int fd_ = -1;
};

}  // namespace quimbrel_bench
