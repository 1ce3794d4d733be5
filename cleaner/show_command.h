// --show: what the four lists hold, for a look before cleaning. Reads the
// file and writes nothing into it.
#pragma once

#include <cstdio>
#include <string>

#include "cleaner/command_output.h"
#include "score_file/backup_file.h"
#include "score_file/file_system.h"

namespace quimbrel {

// Which file --show lists: the data file, or with --backup its backup.
enum class ShowSource { DataFile, Backup };

// After the data file's lists: whether there is a backup and from when,
// naming it by `shownBackup`, the backup's path as the user would name it
// (shown_path.h). Text, after a blank line:
//   "Backup: games/quimbrel.dat~ of 2026-12-22 17:49:48 +0000 (quimbrel-clean --undo brings it
//   back)" "Backup: none (games/quimbrel.dat~ does not exist)" "Backup: none (games/quimbrel.dat~
//   is a symbolic link, not a file)"
// JSON, as the member "backup": {"file": "games/quimbrel.dat~", "time":
// "2026-12-22T17:49:48+00:00"}, or null with no usable backup.
std::string backupNoteText(const BackupState& backup, std::string_view shownBackup);
std::string backupNoteJson(const BackupState& backup, std::string_view shownBackup);

// Loads the file (the backup after the same checks as --undo's) with read
// access alone and writes its listing (see score_listing.h) to `out`, for
// the data file followed by the backup note, the JSON's "file" being
// `output.file` (or the backup's path beside it); exit code 0. A failure
// of the load, or a backup that is missing or refused, writes its one line
// to `err` instead, naming the file listed; so does a failed write to
// `out`: exit code 1.
int runShow(const ScriptOutput& output, ShowSource source, std::FILE* out, std::FILE* err,
            FileSystem& fileSystem = systemFileSystem());

}  // namespace quimbrel
