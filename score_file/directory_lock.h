// Runs of this program on one directory take turns: a run that changes
// names there (a save, --undo) holds an advisory lock on the directory
// itself (flock), which the kernel drops when the process ends, however it
// ends. Runs in other directories may reach the same data file, through a
// symbolic link or under another name, and write it in place while a run
// here replaces it: the run locks the file itself too, the same way, after
// the directory. No lock file is made and the locks are advisory, so the
// game and other programs are not held up; against them, the checks that
// each name still holds what the run read stay.
#pragma once

#include "score_file/descriptor.h"
#include "score_file/file_system.h"

namespace quimbrel {

// How long a run waits for another run's lock before it gives up.
inline constexpr int kLockWaitMilliseconds = 5000;

class DirectoryLock {
 public:
  // Opens the current directory and locks it, waiting at most
  // kLockWaitMilliseconds while another run holds it; then the regular file
  // "quimbrel.dat" leads to, in the same way, and once more where the name
  // leads to another file by then (another run replaced it while this one
  // waited), within the same wait. A name that leads to no regular file, or
  // to one that cannot be opened for reading, leaves the file unlocked: the
  // load or the save says why. Both stay locked until this ends. Raises
  // IoFailure 153 (another run holds either longer), 1000 + errno where a
  // lock fails otherwise, or the open's code where the directory cannot be
  // opened for another reason than a lack of read access. A directory that
  // may be written but not read, a file system without locks, or a lock
  // held that long by a process of another user than this one, root and the
  // owner (which anyone who may read the directory or the file can take)
  // gives no lock: the run goes ahead unlocked there (held() is false for
  // the directory), the checks that each name holds what the run read still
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
  Descriptor dataFile_;  // locked while open
};

}  // namespace quimbrel
