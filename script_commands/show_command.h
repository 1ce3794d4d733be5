// --show: what the four lists hold, for a look before cleaning. Reads the
// file and writes nothing into it.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "score_file/backup_history.h"
#include "score_file/file_system.h"
#include "script_commands/command_output.h"

namespace quimbrel {

// Which file --show lists: the data file, or with --backup one of its
// backups.
enum class ShowSource { DataFile, Backup };

// After the data file's lists: its backups and from when (`history` as
// inspectHistory gives it), each named by its path beside `shownFile`, the
// data file's path as the user would name it (shown_path.h). Text, after a
// blank line, one line for the newest, one of
//   Backup: g/quimbrel.dat~ of 2026-12-22 17:49:48 +0000 (quimbrel-clean --undo brings it back)
//   Backup: none (g/quimbrel.dat~ does not exist)
//   Backup: none (g/quimbrel.dat~ is a symbolic link, not a file)
// then one line for each older one that exists:
//   Backup 2: g/quimbrel.dat.~2~ of 2026-12-21 09:00:00 +0000 (quimbrel-clean --undo=2 brings ...)
//   Backup 3: none (g/quimbrel.dat.~3~ is a directory, not a file)
// JSON, as the members "backup": {"file": "games/quimbrel.dat~", "time":
// "2026-12-22T17:49:48+00:00"}, or null with no usable newest backup, and
// "backups": the usable ones, newest first, each {"number": 1, "file":
// ..., "time": ...}.
std::string backupNoteText(const std::vector<BackupState>& history, std::string_view shownFile);
std::string backupNoteJson(const std::vector<BackupState>& history, std::string_view shownFile);

// Loads the file (with --backup, backup `number` after the same checks as
// --undo's) with read access alone and writes its listing (see
// score_listing.h) to `out`, for the data file followed by the backup
// note, the JSON's "file" being `output.file` (or the backup's path beside
// it); exit code 0. A failure of the load, or a backup that is missing or
// refused, writes its one line to `err` instead, naming the file listed; so
// does a failed write to `out`: exit code 1.
int runShow(const ScriptOutput& output, ShowSource source, int number, std::FILE* out,
            std::FILE* err, FileSystem& fileSystem = systemFileSystem());

}  // namespace quimbrel
