// What --clean and --undo say they did, as text for people and as JSON for
// scripts: the file, each list asked for and whether its bytes changed,
// and whether the file did. Every text line names the file, so that the
// output of a loop over many game directories tells them apart.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "score_file/score_record.h"
#include "score_file/undo.h"
#include "script_commands/clean_command.h"
#include "script_commands/command_output.h"

namespace quimbrel {

// Whether a list's 300 bytes differ after the command from before it.
struct ListChange {
  ListKind kind;
  bool changed;
  bool operator==(const ListChange&) const = default;
};

// The lists that `targets` name, each once, in the order first named (All
// names the four in file order), each with whether `after` differs from
// `before` there.
std::vector<ListChange> listChanges(const ScoreRecord& before, const ScoreRecord& after,
                                    std::span<const CleanTarget> targets);

// The same for all four lists.
std::vector<ListChange> listChanges(const ScoreRecord& before, const ScoreRecord& after);

// Whether any of them changed: whether the run changed the file.
bool anyChanged(std::span<const ListChange> changes);

// Whether the cleaning was saved, or only worked out (--dry-run).
enum class CleanMode { Saved, DryRun };

// --clean's report. Text, one line per list of `changes`:
//   pupil 17/quimbrel.dat: High Score list of Adding is clean now.
//   pupil 17/quimbrel.dat: High Score list of Dividing was clean already.
// and for a dry run:
//   pupil 17/quimbrel.dat: dry run: High Score list of Adding would be cleaned.
//   pupil 17/quimbrel.dat: dry run: High Score list of Dividing is clean already.
// JSON, one object:
//   {"formatVersion": 1, "command": "clean", "dryRun": false,
//    "file": "pupil 17/quimbrel.dat",
//    "lists": [{"list": "Adding", "changed": true, "entries": [...]}, ...],
//    "backup": "pupil 17/quimbrel.dat~", "changed": true}
// with each list's entries after the cleaning, as --show lists them;
// "backup" is the backup this run kept (`backup`, a shown path), or null
// (none was made, or a dry run); "changed" is anyChanged, for a dry run
// what a cleaning would change.
std::string cleanReport(const ScriptOutput& output, CleanMode mode,
                        std::span<const ListChange> changes, const ScoreRecord& after,
                        const std::optional<std::string>& backup);

// --undo's report, after undoScoreFile took backup `number` back (`how`),
// that backup's path shown as `backup`; `changes` are the four lists, the
// data file's before against after. Text, one line:
//   pupil 17/quimbrel.dat: swapped with its backup pupil 17/quimbrel.dat~; --undo again swaps
//   them back.
//   pupil 17/quimbrel.dat: brought back from its backup pupil 17/quimbrel.dat~, which now has
//   its name.
//   pupil 17/quimbrel.dat: the lists of its backup pupil 17/quimbrel.dat.~2~ saved into it, the
//   lists it held kept as its newest backup; --undo brings them back.
// JSON:
//   {"formatVersion": 1, "command": "undo", "file": "pupil 17/quimbrel.dat",
//    "exchangedWith": "pupil 17/quimbrel.dat~", "how": "exchanged",
//    "lists": [{"list": "Adding", "changed": true}, ...], "changed": true}
// where "how" is "exchanged", "restored" or "saved".
std::string undoReport(const ScriptOutput& output, UndoOutcome::Kind how, int number,
                       std::string_view backup, std::span<const ListChange> changes);

}  // namespace quimbrel
