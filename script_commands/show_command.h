// --show: what the four lists hold, for a look before cleaning. Reads the
// file and writes nothing into it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "score_file/backup_history.h"
#include "score_file/file_system.h"
#include "script_commands/command_output.h"
#include "script_commands/json_writer.h"

namespace quimbrel {

// Which file --show lists: the data file, or with --backup one of its
// backups.
enum class ShowSource { DataFile, Backup };

// After the data file's lists: its backups and from when (`history` as
// inspectHistory gives it), each named by its path beside `file`, the
// data file's path as the user named it (shown_path.h). Text, after a
// blank line, one line for the newest, one of
//   Backup: g/quimbrel.dat~ of 2026-12-22 17:49:48 +0000 (quimbrel-clean --undo brings it back)
//   Backup: none (g/quimbrel.dat~ does not exist)
//   Backup: none (g/quimbrel.dat~ is a symbolic link, not a file)
// then one line for each older one that exists:
//   Backup 2: g/quimbrel.dat.~2~ of 2026-12-21 09:00:00 +0000 (quimbrel-clean --undo=2 brings ...)
//   Backup 3: none (g/quimbrel.dat.~3~ is a directory, not a file)
// JSON, as the members "backup": {"file":"g/quimbrel.dat~","time":
// "2026-12-22T17:49:48+00:00"}, or null with no usable newest backup, and
// "backups": the usable ones, newest first, each {"number":1,"file":...,
// "time":...}, added to `json`.
std::string backupNoteText(const std::vector<BackupState>& history, std::string_view file);
void addBackupNoteJson(JsonObject& json, const std::vector<BackupState>& history,
                       std::string_view file);

// In the current directory: loads the file (with --backup, backup `number`
// after the same checks as --undo's) with read access alone and tells its
// listing (score_listing.h), for the data file followed by the backup
// note. JSON, one object on one line:
//   {"formatVersion":2,"command":"show","file":"g/quimbrel.dat","lists":[...],
//    "backup":...,"backups":[...]}
// "file" is the file listed: with --backup the backup, whose path beside
// the data file's the run is about (ScriptCommand::fileName) and which
// lists no backups. A backup that is missing or refused is a refusal
// naming it. The listing is the command's result (OutputRole::Result).
ScriptCommand showCommand(ShowSource source, int number,
                          FileSystem& fileSystem = systemFileSystem());

}  // namespace quimbrel
