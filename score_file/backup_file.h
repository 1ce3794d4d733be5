// The backup of the data file: "quimbrel.dat~" beside it, the record as it
// was loaded before the first save of a run, so that a key pressed by
// mistake can be undone. It is made by the save's own code for new files
// and takes the data file's guards; it is never written through whatever
// stands under its name.
#pragma once

#include <sys/stat.h>

#include <ctime>
#include <string>
#include <string_view>

#include "score_file/file_system.h"
#include "score_file/score_file.h"
#include "score_file/score_record.h"

namespace quimbrel {

inline constexpr const char* kBackupFileName = "quimbrel.dat~";

// Whether a run that cleans makes the backup (--no-backup: None).
enum class BackupChoice { Make, None };

// Writes `loaded`, the record as it was loaded from `dataFile`, to the
// backup with writeScoreFileCopy, flushed before this returns. Returns ""
// when it is made; otherwise one line saying why not (the failure's
// message, the backup being as it was). Never raises IoFailure: the
// cleaning goes on without the backup.
std::string backUpScoreFile(const ScoreRecord& loaded, const SaveTarget& dataFile,
                            FileSystem& fileSystem = systemFileSystem());

// What stands under the backup's name, looked at without following a link.
struct BackupState {
  enum Kind {
    Missing,  // nothing
    Usable,   // a regular file of exactly 2231 bytes and one name
    Refused,  // anything else; `problem` says what it is
  };
  Kind kind = Missing;
  std::string problem{};  // "a symbolic link", "1000 bytes long, not 2231", ...
  struct stat status {};  // the lstat, for Usable
};
BackupState inspectBackup(FileSystem& fileSystem = systemFileSystem());

// Loads the backup as loadScoreFile loads the data file, after
// inspectBackup found it usable, and checks that it is still that file.
// Raises IoFailure as loadScoreFile does; 151 when the name has changed
// since the look.
LoadedScoreFile loadBackup(const BackupState& usable, LoadAccess access,
                           FileSystem& fileSystem = systemFileSystem());

// The line for standard error when the backup was not made, with the
// reason backUpScoreFile gave: "quimbrel-clean: no backup was made in
// quimbrel.dat~: Disk full".
std::string noBackupNotice(std::string_view reason);

// The backup's time of last change, in local time: "2026-12-22 17:49:48
// +0100" (text) or "2026-12-22T17:49:48+01:00" (RFC 3339, for JSON).
std::string backupTimeText(const struct stat& status);
std::string backupTimeRfc3339(const struct stat& status);

}  // namespace quimbrel
