// Taking a backup back (--undo): the data file and one of its backups swap
// names in one step, so that nothing lies in between to lose, and the same
// command again swaps them back.
#pragma once

#include <string>

#include "run_control/io_failure.h"
#include "score_file/backup_history.h"
#include "score_file/directory_lock.h"
#include "score_file/file_system.h"

namespace quimbrel {

struct UndoOutcome {
  enum Kind {
    Exchanged,         // the two names swapped their files
    Restored,          // there was no data file: the backup took its name
    RecordsExchanged,  // the backup's record went into the data file in
                       // place, the data file's under the backup's name
  };
  Kind kind = Exchanged;
  std::string backup;  // the backup's name, "quimbrel.dat~"
};

// Raised where a failure came after the change (flushing the directory, a
// close): the change stands.
struct UndoneButFailed {
  UndoOutcome outcome;
  IoFailure failure;
};

// Raised where there is nothing to take back: nothing was changed.
struct UndoRefused {
  bool noBackup = false;  // there is none under that name at all
  BackupProblem problem;  // {"quimbrel.dat~", "is a symbolic link, not a file"}
};

// Takes backup `number` (1 to kBackupCount) back, as one transaction
// (transaction.cc), once what a killed run left is put right (where `lock`
// is held):
// - no data file: the backup takes its name;
// - a data file of one name (whatever it holds, a short or empty one too)
//   whose owner is the backup's: the two names are exchanged (renameat2
//   RENAME_EXCHANGE) and the directory flushed, nothing else;
// - otherwise (a link, other names, a bind mount, a file system without
//   rename flags): the records are exchanged: the backup's goes into the
//   data file in place, as a save in place writes it, and the data file's
//   under the backup's name in a new file with the data file's protection.
//   No backup is added or dropped.
// Either way the same command again gives back the start. A user other than
// root takes back only a backup of their own into a data file of their own.
// Raises UndoRefused where the backup is missing, not usable
// (inspectBackup) or another user's, IoFailure where a step fails: 5 for a
// directory in the data file's place, 150 for a FIFO or device, 151 where
// the names turn out to have been changed by someone else meanwhile (they
// are put back), the load's and the save's codes otherwise; and
// UndoneButFailed for a failure after the change.
UndoOutcome undoScoreFile(int number, const DirectoryLock& lock,
                          FileSystem& fileSystem = systemFileSystem());

}  // namespace quimbrel
