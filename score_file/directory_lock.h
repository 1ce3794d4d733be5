// Runs of this program on one directory take turns: a run that changes
// names there (a save, --undo) holds an advisory lock on the directory
// itself (flock), which the kernel drops when the process ends, however it
// ends. No lock file is made and the data file itself is never locked, so
// the game and other programs are not held up; against them, the checks
// that each name still holds what the run read stay.
#pragma once

#include "score_file/descriptor.h"
#include "score_file/file_system.h"

namespace quimbrel {

// How long a run waits for another run's lock before it gives up.
inline constexpr int kLockWaitMilliseconds = 5000;

class DirectoryLock {
 public:
  // Opens the current directory and locks it, waiting at most
  // kLockWaitMilliseconds while another run holds it. Raises IoFailure 153
  // (another run holds it longer), or the open's code where the directory
  // cannot be opened for another reason than a lack of read access. A
  // directory that may be written but not read, a file system without
  // locks, or a lock held that long by a process of another user than this
  // one, root and the directory's owner (which anyone who may read the
  // directory can take) gives no lock: the run goes ahead unlocked (held()
  // is false), the checks that each name holds what the run read still
  // guarding it.
  explicit DirectoryLock(FileSystem& fileSystem);

  // Whether this run holds the lock: only then is whatever another run of
  // this program left in the directory the leftover of a run that ended.
  bool held() const { return held_; }
  // The directory, open for reading so that it can be flushed; -1 where it
  // could not be opened.
  int directory() const { return directory_.get(); }

 private:
  Descriptor directory_;
  bool held_ = false;
};

}  // namespace quimbrel
