// What --clean and --undo say they did, as text for people and as JSON for
// scripts: the file, each list asked for and whether its bytes changed,
// and whether the file did; and what any command says of a failure in
// JSON. Every text line names the file, so that the output of a run over
// many game directories tells them apart.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "score_file/score_record.h"
#include "score_file/undo.h"
#include "script_commands/command_failures.h"
#include "script_commands/command_output.h"
#include "script_commands/json_writer.h"
#include "script_commands/list_change.h"

namespace quimbrel {

// The members that begin each JSON object of `command` ("show", "clean",
// "undo"):
//   {"formatVersion":2,"command":"clean","dryRun":false
// with "dryRun" where one is given, for a cleaning.
JsonObject jsonHead(std::string_view command, std::optional<bool> dryRun = std::nullopt);

// A failure in one game directory as its JSON object:
//   {"formatVersion":2,"command":"clean","dryRun":false,"file":"pupil 17/quimbrel.dat",
//    "changed":false,"error":{"message":"File not found","code":2,"kind":"I/O code 2",
//    "location":"0001:0001"}}
// "code" is null where the failure has none (a refusal, running out of
// memory); "changed" is true where the failure came after the file was
// changed.
std::string failureJson(const ScriptCommand& command, std::string_view file,
                        const CommandFailure& failure);

// Whether the cleaning was saved, or only worked out (--dry-run).
enum class CleanMode { Saved, DryRun };

// The record as loaded and as the cleaning left it (would leave it).
struct CleanedRecords {
  const ScoreRecord& before;
  const ScoreRecord& after;
};

// --clean's report. Text, one line per list of `changes`:
//   pupil 17/quimbrel.dat: High Score list of Adding is clean now.
//   pupil 17/quimbrel.dat: High Score list of Dividing was clean already.
// and for a dry run:
//   pupil 17/quimbrel.dat: dry run: High Score list of Adding would be cleaned.
//   pupil 17/quimbrel.dat: dry run: High Score list of Dividing is clean already.
// JSON, one object on one line:
//   {"formatVersion":2,"command":"clean","dryRun":false,"file":"pupil 17/quimbrel.dat",
//    "lists":[{"list":"Adding","changed":true,"entries":[...],"entriesBefore":[...]},...],
//    "backup":"pupil 17/quimbrel.dat~","changed":true}
// with each list's entries after the cleaning and before it, as --show
// lists them (so that a caller can show what changed from this one run);
// "backup" is the path of the backup this run kept (`backup`), or null
// (none was made, or a dry run); "changed" is anyChanged, for a dry run
// what a cleaning would change.
std::string cleanReport(const ReportOptions& options, CleanMode mode,
                        std::span<const ListChange> changes, const CleanedRecords& records,
                        const std::optional<std::string>& backup);

// --undo's report, after undoScoreFile took backup `number` back (`how`),
// that backup's path being `backup`; `changes` are the four lists, the
// data file's before against after, and `changed` whether the file's
// record did (its lists, or the game's own part). Text, one line:
//   pupil 17/quimbrel.dat: swapped with its backup pupil 17/quimbrel.dat~; --undo again swaps
//   them back.
//   pupil 17/quimbrel.dat: brought back from its backup pupil 17/quimbrel.dat~, which now has
//   its name.
//   pupil 17/quimbrel.dat: its lists and those of its backup pupil 17/quimbrel.dat.~2~
//   exchanged; --undo=2 again swaps them back.
// JSON:
//   {"formatVersion":2,"command":"undo","file":"pupil 17/quimbrel.dat",
//    "exchangedWith":"pupil 17/quimbrel.dat~","how":"exchanged",
//    "lists":[{"list":"Adding","changed":true},...],"changed":true}
// where "how" is "exchanged", "restored" or "lists exchanged".
std::string undoReport(const ReportOptions& options, UndoOutcome::Kind how, int number,
                       std::string_view backup, std::span<const ListChange> changes, bool changed);

}  // namespace quimbrel
