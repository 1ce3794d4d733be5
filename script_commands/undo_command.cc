#include "script_commands/undo_command.h"

#include <optional>
#include <string>
#include <vector>

#include "run_control/end_run.h"
#include "run_control/held_signals.h"
#include "run_control/io_failure.h"
#include "run_control/safe_text.h"
#include "score_file/backup_history.h"
#include "score_file/score_file.h"
#include "score_file/undo.h"
#include "script_commands/command_report.h"
#include "script_commands/list_change.h"
#include "script_commands/script_failures.h"
#include "script_commands/shown_path.h"

namespace quimbrel {
namespace {

// The record under `name`, where it can be read: what the report compares.
std::optional<ScoreRecord> recordIn(const std::string& name, FileSystem& fileSystem) {
  try {
    return loadScoreFile(fileSystem, LoadAccess::ReadOnly, name).record;
  } catch (const IoFailure&) {
    return std::nullopt;
  }
}

// Which lists the exchange changed: every one where the data file could
// not be read before (gone, emptied) or the backup cannot be now.
std::vector<ListChange> undoChanges(const std::optional<ScoreRecord>& before,
                                    const std::optional<ScoreRecord>& after) {
  std::vector<ListChange> changes;
  for (const ListKind kind : kAllListKinds) {
    changes.push_back({kind, !before || !after || listDiffers(*before, *after, kind)});
  }
  return changes;
}

}  // namespace

ScriptCommand undoCommand(int number, FileSystem& fileSystem) {
  return {.name = "undo",
          .role = OutputRole::Confirmation,
          .work = [number, &fileSystem](const ScriptOutput& output) {
            // For JSON, what each list holds now and what it will hold. The
            // text says none of it, and reads neither.
            const bool json = output.format == ListingFormat::Json;
            const std::optional<ScoreRecord> before =
                json ? recordIn(kScoreFileName, fileSystem) : std::nullopt;
            const std::optional<ScoreRecord> after =
                json ? recordIn(backupName(number), fileSystem) : std::nullopt;
            // Signals wait until the exchange is done, so that its few steps
            // are never cut in the middle.
            const SignalsHeldWhileSaving held;
            UndoOutcome outcome;
            try {
              outcome = undoScoreFile(number, fileSystem);
            } catch (const UndoRefused& refused) {
              // The file it looked for, named with its directory; the other
              // reasons name the files as the score file gives them.
              if (refused.noBackup) {
                throw CommandRefusal{"Nothing to undo: there is no backup " +
                                         visibleText(pathBeside(output.file, backupName(number))),
                                     locationOf(ScriptCheck::NothingToUndo)};
              }
              throw CommandRefusal{"Cannot undo: " + refused.reason + "; nothing was changed",
                                   locationOf(ScriptCheck::UndoRefused)};
            }
            return undoReport(output, outcome.kind, number, pathBeside(output.file, outcome.backup),
                              undoChanges(before, after));
          }};
}

}  // namespace quimbrel
