// Taking a backup back (--undo): the data file and one of its backups swap
// names in one step, so that nothing lies in between to lose, and the same
// command again swaps them back.
#pragma once

#include <string>

#include "score_file/file_system.h"

namespace quimbrel {

struct UndoOutcome {
  enum Kind {
    Exchanged,  // the two names swapped their files
    Restored,   // there was no data file: the backup took its name
    Saved,      // the backup's record was saved into the data file,
                // whose record is now the newest backup
  };
  Kind kind = Exchanged;
  std::string backup;  // the backup's name, "quimbrel.dat~"
};

// Raised where there is nothing to take back: nothing was changed.
struct UndoRefused {
  bool noBackup = false;  // there is none under that name at all
  std::string reason;     // "there is no backup quimbrel.dat~", ...
};

// Takes backup `number` (1 to kBackupCount) back, once temporary files that
// a killed run of this user's left are gone:
// - no data file: the backup takes its name;
// - a data file of one name (whatever it holds, a short or empty one too)
//   whose owner is the backup's, and this user's or this user root: the
//   two names are exchanged (renameat2 RENAME_EXCHANGE) and the directory
//   flushed, nothing else;
// - otherwise (a link, other names, another user's file, a bind mount, a
//   file system that cannot exchange): the backup's record is saved into
//   the data file as a cleaning saves, keeping the data file's record as
//   the newest backup (saveKeepingBackup, BackupNeed::Required), so the
//   data file and the newest backup never hold the same record.
// Raises UndoRefused where the backup is missing or not usable
// (inspectBackup) or no backup of the data file can be kept, IoFailure
// where a step fails: 5 for a directory in the data file's place, 150 for
// a FIFO or device, 151 where the names turn out to have been changed by
// someone else meanwhile (they are swapped back), the load's and the
// save's codes otherwise.
UndoOutcome undoScoreFile(int number, FileSystem& fileSystem = systemFileSystem());

}  // namespace quimbrel
