// How a save writes the record, decided from what its checks found: one
// small function for the choice, one for whether a failed step of the way
// through a new file can still be saved by writing in place, one for how
// the history makes room for a new backup, and one for how --undo takes a
// backup back. None of them touches a file.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <optional>
#include <string>

#include "score_file/backup_history.h"
#include "score_file/save_target.h"

namespace quimbrel {

// What the target's name denotes at the save, against what it denoted at
// the load.
enum class NameLeadsTo {
  Nothing,        // no such name: the file was deleted
  LoadedFile,     // the regular file that was loaded
  LinkedFile,     // the same, unchanged symbolic link as at the load
  Directory,      // a directory
  SomethingElse,  // another file, a link put there since, a FIFO, a device
};

// `status` is the name's lstat; `linkText` its text where it is a link.
NameLeadsTo classifyName(const struct stat& status, const std::optional<std::string>& linkText,
                         const SaveTarget& target);

struct DataFileBeforeSave {
  NameLeadsTo name = NameLeadsTo::Nothing;
  // Of the loaded file, where the name denotes it.
  nlink_t hardLinks = 1;
  // A new file can be given its owner: it is this user's, or this user is
  // root.
  bool keepsOwner = true;
  // Someone else than the file's owner could have made names in its
  // directory (data_file_name.h): a file of this user's with other names is
  // then never written through them, but replaced.
  bool sharedDirectory = false;

  // Whether the save may write into the file itself.
  bool mayWriteInPlace() const { return !(sharedDirectory && hardLinks > 1); }
};

enum class SaveMethod {
  ThroughTemporary,  // a new file takes the old one's protection and replaces it
  InPlace,           // the record is written into the existing file
  NewFile,           // a new file with the default permissions
  RefuseDirectory,   // code 5
  RefuseReplaced,    // code 151
};

SaveMethod chooseSaveMethod(const DataFileBeforeSave& dataFile);

// The steps of making a new file, in the order they are taken: the one
// that replaces the data file, a backup's copy, --undo's copy.
enum class NewFileStep {
  Create,
  DefaultMode,  // a file that replaces none
  KeepGroup,
  KeepPermissions,
  KeepAttributes,
  KeepFlags,
  Write,
  KeepSetIdBits,
  Flush,
  Rename,
};

// The step that failed, with its errno.
struct NewFileFailure {
  NewFileStep step;
  int error;
};

// Whether writing in place, into the old file's own blocks, can still
// succeed after `step` of the new file that was to replace it failed with
// `error`: the directory takes no new file, the new file finds no space,
// the name cannot be renamed over (a bind mount), or the old file's group,
// access control list, attributes or flags cannot be given to a new file.
bool canWriteInPlaceAfter(NewFileStep step, int error);

// Who runs the program and whose the data file is: a run of another user
// than root moves no file of anyone else's, and adds none to anyone else's
// history.
struct RunUser {
  uid_t user = 0;
  uid_t dataOwner = 0;
  bool root() const { return user == 0; }
};

// How a save that keeps a backup makes room for it: each backup up to the
// first free number moves one up; with all ten there the oldest is set
// aside first, and goes once the change is made.
struct TurnoverPlan {
  std::optional<BackupProblem> problem;  // no backup can be kept
  bool othersData = false;               // the problem: the data file is another user's
  int firstFree = 1;                     // 1 to kBackupCount
  bool setAsideOldest = false;           // all ten are there
};

// `history` as inspectBackup saw it, the newest first; `loaded` the data
// file that the new backup is to keep. No backup is kept where the data
// file is another user's and this user is not root (othersData, whose
// problem the caller words with the owner's name), where a backup up to
// the first free number is refused, or where one of them is the loaded
// file itself.
TurnoverPlan planTurnover(const std::array<BackupState, kBackupCount>& history,
                          std::optional<FileIdentity> loaded, const RunUser& run);

// What the data file's name denotes at --undo.
enum class DataAtUndo {
  Nothing,
  OneName,     // a regular file with no other name
  OtherNames,  // a regular file with other names, or a link to one
  Directory,
  NotRegular,  // a FIFO, a device or a socket
};

enum class UndoMethod {
  Restore,            // no data file: the backup takes its name
  Exchange,           // the two names swap their files at once
  ExchangeRecords,    // the backup's record into the data file in place, the data
                      // file's record into a new file under the backup's name
  RefuseDirectory,    // code 5
  RefuseNotRegular,   // code 150
  RefuseOthersFiles,  // the backup or the data file is another user's
};

// `backupOwner` is the usable backup's owner. A user other than root takes
// back only a backup of their own into a data file of their own. The names
// are exchanged only for a data file of one name with the backup's owner;
// every other data file gets the records exchanged (and so does one whose
// file system cannot exchange names: exchangeRecordsAfter).
UndoMethod chooseUndoMethod(DataAtUndo data, uid_t backupOwner, const RunUser& run);

// Whether an exchange that failed with `error` can be done by exchanging
// the records instead: the file system or the mount cannot exchange names
// (no rename flags, a bind mount).
bool exchangeRecordsAfter(int error);

}  // namespace quimbrel
