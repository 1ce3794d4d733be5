// --clean LIST...: the menu's cleaning commands from a script. The lists are
// reset in the order given, each with the table its menu key applies, and
// the record is saved once, with the menu's safe save.
#pragma once

#include <span>
#include <vector>

#include "score_file/backup_history.h"
#include "score_file/file_system.h"
#include "score_file/score_record.h"
#include "script_commands/command_output.h"
#include "script_commands/list_change.h"
#include "script_commands/list_names.h"

namespace quimbrel {

// What the menu's keys for `targets`, typed in that order, do to the
// record: one list with its single-list table, All the four with the
// all-lists tables. Returns the lists named (namedLists), each with
// whether its bytes changed.
std::vector<ListChange> cleanRecord(ScoreRecord& record, std::span<const CleanTarget> targets);

// In the current directory: loads the file, cleans it with cleanRecord
// and, where that changed the record, saves it once, keeping the file as
// loaded as the newest backup (with BackupChoice::Make); then tells its
// report (command_report.h: each list asked for and whether it changed).
// A run that changes nothing writes nothing and keeps no backup. Where the
// backup cannot be kept, nothing is saved: a refusal that says why and
// names --no-backup. A failure of the load or the save leaves the file as
// it was, the save being safe. A report that cannot be written after the
// save leaves exit code 0 (OutputRole::Confirmation). `targets` must
// outlive the command.
ScriptCommand cleanCommand(std::span<const CleanTarget> targets, BackupChoice backup,
                           FileSystem& fileSystem = systemFileSystem());

}  // namespace quimbrel
