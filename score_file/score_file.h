// Reading the record once at start and writing it whole after each reset.
// The file is "quimbrel.dat" in the current directory, looked up anew by
// each operation. Between operations the score file keeps nothing open (a
// caller may hold a DirectoryLock across them, as --clean and --undo do):
// the run keeps only the record and its SaveTarget (save_target.h), what
// the name led to at the load and the record last known in the file, so
// that a save writes into no file but the one that was loaded and keeps no
// backup of a record it wrote itself.
#pragma once

#include <string>

#include "score_file/backup_history.h"
#include "score_file/descriptor.h"
#include "score_file/directory_lock.h"
#include "score_file/file_system.h"
#include "score_file/save_target.h"
#include "score_file/score_record.h"

namespace quimbrel {

struct LoadedScoreFile {
  ScoreRecord record;
  SaveTarget target;  // where saveScoreFile writes this record back
};

// What the load asks of the file: the menu's ReadWrite, so that a file that
// could not be saved fails at the start already, or ReadOnly, for a run
// that writes nothing.
enum class LoadAccess { ReadWrite, ReadOnly };

// Opens the existing file `name` with that access, without waiting on a
// FIFO or a device, makes sure it is a regular file and reads its first
// 2231 bytes;
// bytes behind them are neither read nor changed. Raises IoFailure: 2 no
// such file, 3 a directory on the way is missing, 4 no free file
// descriptor, 5 access refused (read-only file or file system, a directory
// of that name), 100 the file is shorter than 2231 bytes, 150 the name
// denotes a FIFO, a device or a socket, 151 the name changed while it was
// being opened, 152 (ReadWrite only) the name is a symbolic link, or a file
// with other names, in a directory that someone else than its owner could
// have made it in (writable by its group or by others, or another user's
// than root's), 1000 + errno for anything else.
LoadedScoreFile loadScoreFile(FileSystem& fileSystem = systemFileSystem(),
                              LoadAccess access = LoadAccess::ReadWrite,
                              const std::string& name = kScoreFileName);

// Loads a usable backup as loadScoreFile loads the data file and checks that
// it is still the file inspected. Raises IoFailure as loadScoreFile does;
// 151 when the name has changed since the look.
LoadedScoreFile loadBackup(const BackupState& usable, LoadAccess access,
                           FileSystem& fileSystem = systemFileSystem());

// What a save leaves to its caller.
struct SaveOutcome {
  bool backupKept = false;
  BackupProblem backupProblem{};  // why not, where one was due and is not kept
  // The file whose name the new one took, still open: closing it frees it
  // where no other name holds it, which can take longer than the save
  // itself. Closed after the lock is given up, no other run waits for it.
  Descriptor replaced{};
};

// Writes the whole record under `target.name` so that the name holds
// either exactly the new 2231 bytes or, on any failure or crash, exactly
// what it held before. `lock` is this run's lock on the directory
// (directory_lock.h); the first save of a run that holds it puts right
// what a killed run left (killed_run.h). What it writes into, by what the
// name denotes now:
//
// - The loaded file, with no other hard links, owned by this user (or by
//   anyone, where this user is root and can give a new file its owner): a
//   new file beside it, made readable to this user alone, given the old
//   file's owner, group, mode, access control list, extended attributes
//   and inode flags before any byte of the record, flushed and renamed
//   over the name, once the name is checked to still hold the loaded file.
// - The loaded file otherwise, or the regular file that the same,
//   unchanged symbolic link names: that file, in place (see below). The
//   same when the new file cannot be made or renamed (the directory
//   refuses new files, no space or quota, a bind mount, a group or an
//   attribute this user cannot give): the old file's blocks serve again.
//   A link, or a file with other names, in a directory that someone else
//   than its owner could have put it in is refused instead: 152.
// - Nothing (the file was deleted): a new file with the default
//   permissions, which takes the free name; never the target of a link.
// - Anything else (another file, a link put there since, a FIFO, a
//   device): nothing is written, 151. A directory: 5.
//
// In place, the file-size limit and the space are checked first, and the
// bytes that a failed write overwrote are put back before the failure is
// reported.
//
// Raises IoFailure with the codes of loadScoreFile's open (a missing
// directory gives 3), 101 when the disk, a quota or the file-size limit
// cannot take the record, 151 and 152 as above. A failure that comes once
// the new record has the name (flushing the directory, a close) says so
// (IoFailure::fileChanged): the change stands.
// After a save `target` is what the name denotes then, for the next save.
SaveOutcome saveScoreFile(const ScoreRecord& record, SaveTarget& target, const DirectoryLock& lock,
                          FileSystem& fileSystem = systemFileSystem());

// A save of a run that keeps backups: saveScoreFile, with what the file
// holds kept as the newest backup (backup_history.h) before the name takes
// the new record, all one transaction (transaction.cc). A backup is due
// where the file holds anything but the record this run's last save wrote
// (`target.savedByThisRun`): at the first save, and after another program
// or run wrote into the file. Where a new file replaces the name, the
// backup is the old file itself under a second name; where the record is
// written in place, or no hard link can be made, a flushed copy with the
// old file's protection. Each backup moves one number up, and the tenth
// goes once the change is made; a failure before the change puts every
// name back. No backup is kept where the data file is another user's and
// this user is not root, or where a backup's name holds anything but a
// backup of this program's (inspectBackup). Raises IoFailure as
// saveScoreFile does, and with BackupNeed::Required BackupNotKept where a
// due backup cannot be kept: nothing is written then.
SaveOutcome saveKeepingBackup(const ScoreRecord& record, SaveTarget& target, BackupNeed need,
                              const DirectoryLock& lock,
                              FileSystem& fileSystem = systemFileSystem());

}  // namespace quimbrel
