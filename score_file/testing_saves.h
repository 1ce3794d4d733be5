// The saves as a run makes them, for tests: each under the directory's
// lock, taken through the same file system.
#pragma once

#include "score_file/directory_lock.h"
#include "score_file/score_file.h"

namespace quimbrel {

inline void saveUnderLock(const ScoreRecord& record, SaveTarget& target,
                          FileSystem& fileSystem = systemFileSystem()) {
  const DirectoryLock lock(fileSystem);
  saveScoreFile(record, target, lock, fileSystem);
}

inline SaveOutcome keepBackupUnderLock(const ScoreRecord& record, SaveTarget& target,
                                       BackupNeed need,
                                       FileSystem& fileSystem = systemFileSystem()) {
  const DirectoryLock lock(fileSystem);
  return saveKeepingBackup(record, target, need, lock, fileSystem);
}

}  // namespace quimbrel
