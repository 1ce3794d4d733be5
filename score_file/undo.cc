#include "score_file/undo.h"

#include <fcntl.h>

#include <cerrno>

#include "score_file/backup_history.h"
#include "score_file/descriptor.h"
#include "score_file/file_failures.h"
#include "score_file/score_file.h"
#include "score_file/temporary_file.h"

namespace quimbrel {
namespace {

// The file system, or the mount, cannot exchange these names.
bool noExchangeHere(int error) {
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EBUSY ||
         error == EXDEV;
}

// Flushes the directory that `directory` is open on, where it could be
// opened: a directory that may be written but not read cannot be.
void flushDirectory(FileSystem& fs, const Descriptor& directory) {
  if (directory.valid() && fs.fsync(directory.get()) != 0 && errno != EINVAL) {
    fail(otherFailureCode(errno), FileCheck::UndoFlushDirectory);
  }
}

Descriptor openDirectory(FileSystem& fs) {
  Descriptor directory(fs, fs.open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  if (!directory.valid() && errno != EACCES && errno != EPERM) {
    fail(openFailureCode(errno, /*creating=*/true), FileCheck::UndoOpenDirectory);
  }
  return directory;
}

// The backup's record into the data file, the data file's kept as the
// newest backup.
void saveBackupsRecord(FileSystem& fs, const BackupState& backup) {
  LoadedScoreFile data = loadScoreFile(fs, LoadAccess::ReadWrite);
  const LoadedScoreFile old = loadBackup(backup, LoadAccess::ReadOnly, fs);
  try {
    saveKeepingBackup(old.record, data.record, data.target, BackupNeed::Required, fs);
  } catch (const BackupNotKept& notKept) {
    throw UndoRefused{false, "the lists of " + data.target.name +
                                 " could not be kept as its backup (" + notKept.reason + ")"};
  }
}

}  // namespace

UndoOutcome undoScoreFile(int number, FileSystem& fs) {
  const std::string dataName = kScoreFileName;
  removeStaleTemporaryFiles(fs, {dataName, backupName(1, dataName)});
  const DataFileNow data = lookAtDataFile(fs, dataName);
  const BackupState backup = inspectBackup(number, data.owner, data.file, fs);
  if (backup.kind == BackupState::Missing)
    throw UndoRefused{true, "there is no backup " + backup.name};
  if (backup.kind != BackupState::Usable) {
    throw UndoRefused{false, "the backup " + backup.name + " is " + backup.problem};
  }
  UndoOutcome outcome{UndoOutcome::Exchanged, backup.name};

  struct stat named;
  if (fs.lstat(dataName.c_str(), &named) != 0) {
    if (errno != ENOENT) fail(openFailureCode(errno, /*creating=*/true), FileCheck::UndoInspect);
    Descriptor directory = openDirectory(fs);
    if (fs.renameNoReplace(backup.name.c_str(), dataName.c_str()) != 0) {
      fail(openFailureCode(errno, /*creating=*/true), FileCheck::UndoRestore);
    }
    flushDirectory(fs, directory);
    outcome.kind = UndoOutcome::Restored;
    return outcome;
  }
  if (S_ISDIR(named.st_mode)) fail(io_code::kAccessDenied, FileCheck::UndoNotRegular);
  if (!S_ISREG(named.st_mode) && !S_ISLNK(named.st_mode)) {
    fail(io_code::kNotRegularFile, FileCheck::UndoNotRegular);
  }

  const bool exchangeable = S_ISREG(named.st_mode) && named.st_nlink == 1 &&
                            named.st_uid == backup.status.st_uid &&
                            (named.st_uid == fs.geteuid() || fs.geteuid() == 0);
  if (exchangeable) {
    Descriptor directory = openDirectory(fs);
    if (fs.exchange(dataName.c_str(), backup.name.c_str()) == 0) {
      // Each name must now hold the other's file; where someone changed
      // one in between, the names go back as they were.
      struct stat nowData, nowBackup;
      if (fs.lstat(dataName.c_str(), &nowData) != 0 ||
          fs.lstat(backup.name.c_str(), &nowBackup) != 0 ||
          identityOf(nowData) != identityOf(backup.status) ||
          identityOf(nowBackup) != identityOf(named)) {
        fs.exchange(dataName.c_str(), backup.name.c_str());
        fail(io_code::kFileReplaced, FileCheck::UndoExchangedAnother);
      }
      flushDirectory(fs, directory);
      return outcome;
    }
    if (!noExchangeHere(errno)) {
      fail(openFailureCode(errno, /*creating=*/true), FileCheck::UndoExchange);
    }
  }
  saveBackupsRecord(fs, backup);
  outcome.kind = UndoOutcome::Saved;
  return outcome;
}

}  // namespace quimbrel
