#include "script_commands/undo_command.h"

#include <optional>
#include <string>

#include "run_control/end_run.h"
#include "run_control/held_signals.h"
#include "run_control/io_failure.h"
#include "score_file/backup_history.h"
#include "score_file/score_file.h"
#include "score_file/undo.h"
#include "script_commands/command_output.h"
#include "script_commands/command_report.h"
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

}  // namespace

int runUndo(int number, const ScriptOutput& output, std::FILE* out, std::FILE* err,
            FileSystem& fileSystem) {
  return runCommandToEnd(output.file, OutputRole::Confirmation, out, err, [&] {
    // For JSON, what each list holds now and what it will hold; a data file
    // that cannot be read (gone, emptied) changes in every list. The text
    // says none of it, and reads neither.
    const bool json = output.format == ListingFormat::Json;
    const std::optional<ScoreRecord> before =
        json ? recordIn(kScoreFileName, fileSystem) : std::nullopt;
    const std::optional<ScoreRecord> after =
        json ? recordIn(backupName(number), fileSystem) : std::nullopt;
    // Signals wait until the exchange is done, so that its few steps are
    // never cut in the middle.
    const SignalsHeldWhileSaving held;
    UndoOutcome outcome;
    try {
      outcome = undoScoreFile(number, fileSystem);
    } catch (const UndoRefused& refused) {
      if (refused.noBackup)
        throw CommandRefusal{"Nothing to undo: " + refused.reason,
                             locationOf(ScriptCheck::NothingToUndo)};
      throw CommandRefusal{"Cannot undo: " + refused.reason + "; nothing was changed",
                           locationOf(ScriptCheck::UndoRefused)};
    }
    std::vector<ListChange> changes;
    if (before && after) {
      changes = listChanges(*before, *after);
    } else {
      for (const ListKind kind : kAllListKinds) changes.push_back({kind, true});
    }
    return undoReport(output, outcome.kind, number, shownBeside(output.file, outcome.backup),
                      changes);
  });
}

}  // namespace quimbrel
