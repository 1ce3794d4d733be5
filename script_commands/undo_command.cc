#include "script_commands/undo_command.h"

#include <optional>
#include <string>
#include <vector>

#include "run_control/failure_locations.h"
#include "run_control/held_signals.h"
#include "run_control/io_failure.h"
#include "run_control/safe_text.h"
#include "score_file/backup_history.h"
#include "score_file/directory_lock.h"
#include "score_file/score_file.h"
#include "score_file/undo.h"
#include "script_commands/command_failures.h"
#include "script_commands/command_report.h"
#include "script_commands/list_change.h"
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

// What a run that failed after its change had done, for its line.
std::string whatWasDone(UndoOutcome::Kind how, const std::string& backup) {
  switch (how) {
    case UndoOutcome::Exchanged:
      return "Swapped with its backup " + backup;
    case UndoOutcome::Restored:
      return "Brought back from its backup " + backup;
    case UndoOutcome::RecordsExchanged:
      break;
  }
  return "Its lists and those of its backup " + backup + " exchanged";
}

}  // namespace

ScriptCommand undoCommand(int number, FileSystem& fileSystem) {
  return {.name = "undo",
          .role = OutputRole::Confirmation,
          .work = [number, &fileSystem](const ReportOptions& options) {
            const DirectoryLock lock(fileSystem);
            // For JSON, what each list holds now and what it will hold. The
            // text says none of it, and reads neither.
            const bool json = options.format == ListingFormat::Json;
            const std::optional<ScoreRecord> before =
                json ? recordIn(kScoreFileName, fileSystem) : std::nullopt;
            const std::optional<ScoreRecord> after =
                json ? recordIn(backupName(number), fileSystem) : std::nullopt;
            // Signals wait until the exchange is done, so that its few steps
            // are never cut in the middle.
            const SignalsHeldWhileSaving held;
            const std::string backup = pathBeside(options.file, backupName(number));
            const std::vector<ListChange> changes = undoChanges(before, after);
            const bool changed = !before || !after || !sameRecord(*before, *after);
            UndoOutcome outcome;
            try {
              outcome = undoScoreFile(number, lock, fileSystem);
            } catch (const UndoneButFailed& undone) {
              throw FailureAfterChange{
                  undoReport(options, undone.outcome.kind, number, backup, changes, changed),
                  whatWasDone(undone.outcome.kind, visibleText(backup)), undone.failure};
            } catch (const UndoRefused& refused) {
              // The files named with their directory.
              if (refused.noBackup) {
                throw CommandRefusal{"Nothing to undo: there is no backup " + visibleText(backup),
                                     locationOf(ScriptCheck::NothingToUndo)};
              }
              const bool aboutBackup = refused.problem.name != kScoreFileName;
              throw CommandRefusal{
                  "Cannot undo: " + std::string(aboutBackup ? "the backup " : "") +
                      refused.problem.text(visibleText(pathBeside(options.file, ""))) +
                      "; nothing was changed",
                  locationOf(ScriptCheck::UndoRefused)};
            }
            return undoReport(options, outcome.kind, number, backup, changes, changed);
          }};
}

std::string undoOption(int number) {
  return number == 1 ? "--undo" : "--undo=" + std::to_string(number);
}

}  // namespace quimbrel
