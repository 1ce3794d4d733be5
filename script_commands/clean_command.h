// --clean LIST...: the menu's cleaning commands from a script. The lists are
// reset in the order given, each with the table its menu key applies, and
// the record is saved once, with the menu's safe save.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "score_file/backup_history.h"
#include "score_file/file_system.h"
#include "score_file/score_record.h"
#include "script_commands/command_output.h"

namespace quimbrel {

// A list as the command line names it, numbered as the menu's keys are.
enum class CleanTarget : uint8_t { Adding = 1, Subtracting, Multiplying, Dividing, All };

// "adding", "subtracting", "multiplying", "dividing", "all", in any case
// ("Adding", as --show prints it, or "ALL"), or the key's digit "1" to "5".
// Nothing else: no abbreviation, no blanks.
std::optional<CleanTarget> parseCleanTarget(std::string_view word);

// The words parseCleanTarget takes, for the usage error.
inline constexpr std::string_view kCleanTargetWords =
    "adding, subtracting, multiplying, dividing, all, or 1 to 5";

// What the menu's keys for `targets`, typed in that order, do to the
// record: one list with its single-list table, All the four with the
// all-lists tables.
void cleanRecord(ScoreRecord& record, std::span<const CleanTarget> targets);

// Loads the file, cleans it with cleanRecord and, where that changed the
// record, saves it once, keeping the file as loaded as the newest backup
// (with BackupChoice::Make); then writes its report (command_report.h:
// each list asked for and whether it changed) to `out`; exit code 0. A
// run that changes nothing writes nothing and keeps no backup. Where the
// backup cannot be kept, nothing is saved: one line on `err` says why and
// names --no-backup, exit code 1. A failure of the load or the save writes
// its one line to `err` instead (the file is as it was, the save being
// safe): exit code 1. A report that cannot be written after the save is
// said on `err`, with exit code 0 (OutputRole::Confirmation).
int runClean(std::span<const CleanTarget> targets, BackupChoice backup, const ScriptOutput& output,
             std::FILE* out, std::FILE* err, FileSystem& fileSystem = systemFileSystem());

}  // namespace quimbrel
