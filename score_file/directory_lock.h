// Runs of this program on one directory take turns: a run that changes
// names there (a save, --undo) holds an advisory lock on the directory
// itself (flock), which the kernel drops when the process ends, however it
// ends. Where the data file's name is a symbolic link or one of several
// names, runs in other directories may reach the same file and write it in
// place: the run locks that file too, the same way, after the directory.
// No lock file is made and the locks are advisory, so the game and other
// programs are not held up; against them, the checks that each name still
// holds what the run read stay.
#pragma once

#include "score_file/descriptor.h"
#include "score_file/file_system.h"

namespace quimbrel {

// How long a run waits for another run's lock before it gives up.
inline constexpr int kLockWaitMilliseconds = 5000;

class DirectoryLock {
 public:
  // Opens the current directory and locks it, waiting at most
  // kLockWaitMilliseconds while another run holds it; then, where
  // "quimbrel.dat" is a symbolic link or has other names, the regular file
  // it leads to, in the same way (one that cannot be opened for reading
  // stays unlocked: the load or the save says why). Both stay locked until
  // this ends. Raises IoFailure 153 (another run holds either longer),
  // 1000 + errno where a lock fails otherwise, or the open's code where the
  // directory cannot be opened for another reason than a lack of read
  // access. A directory that may be written but not read, a file system
  // without locks, or a lock held that long by a process of another user
  // than this one, root and the owner (which anyone who may read the
  // directory or the file can take) gives no lock: the run goes ahead
  // unlocked there (held() is false for the directory), the checks that
  // each name holds what the run read still guarding it.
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
  Descriptor dataFile_;  // locked while open
};

}  // namespace quimbrel
