// The backups of the data file: the file as it was loaded by each of the
// last ten runs that changed it. The newest is "quimbrel.dat~" (backup 1,
// what --undo brings back), the older ones "quimbrel.dat.~2~" up to
// "quimbrel.dat.~10~", numbered by how many changes back they go. A backup
// is the loaded file itself wherever it can be (its inode, so its owner,
// group, mode, access control list, attributes and flags stay as they
// were), a copy of its record where the data file is written in place.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "score_file/file_system.h"
#include "score_file/save_target.h"

namespace quimbrel {

inline constexpr int kBackupCount = 10;
inline constexpr const char* kBackupFileName = "quimbrel.dat~";

// Whether a run that changes the file keeps a backup (--no-backup: None).
enum class BackupChoice { Make, None };

// Whether the first save of a run that changes the file may go ahead
// without its backup.
enum class BackupNeed {
  WhereItCan,  // the menu: the save goes ahead, and the reason is kept
  Required,    // --clean, --undo: no backup, no save
};

// Why no backup can be kept, or none taken back: the file it is about, by
// its bare name in the data file's directory ("" where it is about none),
// and what stands in the way, as the rest of a sentence.
struct BackupProblem {
  std::string name;     // "quimbrel.dat~"
  std::string problem;  // "is a symbolic link, not a file"; "Disk full" without a name
  // The sentence, the file named with `directory` before it ("pupil 17/"):
  // "pupil 17/quimbrel.dat~ is a symbolic link, not a file".
  std::string text(std::string_view directory = "") const;
  bool operator==(const BackupProblem&) const = default;
};

// Raised by saveKeepingBackup, with BackupNeed::Required, where the backup
// cannot be kept: nothing has been written into the data file.
struct BackupNotKept {
  BackupProblem problem;
};

// The name of backup `number` (1 to kBackupCount) of the data file
// `dataName`: "quimbrel.dat~", "quimbrel.dat.~2~", ...
std::string backupName(int number, std::string_view dataName = kScoreFileName);

// What stands under one backup's name, looked at without following a link.
struct BackupState {
  enum Kind {
    Missing,  // nothing
    Usable,   // a backup of this program's: see inspectBackup
    Short,    // the same but shorter than a record: moved on with the
              // others, never taken back
    Refused,  // anything else; `problem` says what it is
  };
  int number = 1;
  std::string name = kBackupFileName;
  Kind kind = Missing;
  std::string problem{};  // "a symbolic link, not a file", ...
  struct stat status {};  // the lstat, where the name exists
};

// Looks at backup `number`. It is usable when it is a regular file of at
// least 2231 bytes belonging to this user or to `dataOwner` (the data
// file's owner, where there is one): a file of anyone else's, or a link,
// may have been put there to be taken for the lists. A file of root's with
// other names is refused too (a system file's second name, planted where
// links are not protected); another user's own file keeps its other names,
// which give no one more than its modes do. Where it is another name of
// `dataFile` (the data file as it is now), the problem says so. `problem`
// is set for Short and Refused.
BackupState inspectBackup(int number, std::optional<uid_t> dataOwner,
                          std::optional<FileIdentity> dataFile,
                          FileSystem& fileSystem = systemFileSystem());

// The owner and identity of the file the data file's name leads to now
// (through a link), where there is one: what inspectBackup compares with.
struct DataFileAndOwner {
  std::optional<uid_t> owner;
  std::optional<FileIdentity> file;
};
DataFileAndOwner lookAtDataFile(FileSystem& fileSystem = systemFileSystem(),
                                const std::string& name = kScoreFileName);

// Every backup's name, newest first, Missing where nothing has it.
std::vector<BackupState> inspectHistory(FileSystem& fileSystem = systemFileSystem());

// The user's login name, or "user 1234" where it has none.
std::string userName(uid_t user);

// The line for standard error when a run keeps no backup although one was
// asked for, naming the data file and its newest backup as `shownFile` and
// `shownBackup` (the paths the user gave): "quimbrel-clean: games/quimbrel.dat:
// no backup was made in games/quimbrel.dat~: Disk full".
std::string noBackupNotice(std::string_view shownFile, std::string_view shownBackup,
                           std::string_view reason);

// A backup's time of last change, in local time: "2026-12-22 17:49:48
// +0100" (text) or "2026-12-22T17:49:48+01:00" (RFC 3339, for JSON).
std::string backupTimeText(const struct stat& status);
std::string backupTimeRfc3339(const struct stat& status);

}  // namespace quimbrel
