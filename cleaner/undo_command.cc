#include "cleaner/undo_command.h"

#include <optional>
#include <string>

#include "cleaner/cleaner_failures.h"
#include "cleaner/command_output.h"
#include "cleaner/command_report.h"
#include "cleaner/shown_path.h"
#include "run_control/end_run.h"
#include "run_control/held_signals.h"
#include "run_control/io_failure.h"
#include "score_file/backup_history.h"
#include "score_file/score_file.h"
#include "score_file/undo.h"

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

int runUndo(int number, const ScriptOutput& output, std::FILE* out, std::FILE* err,
            FileSystem& fileSystem) {
  return runCommandToEnd(output.file, OutputRole::Confirmation, out, err, [&] {
    const DirectoryLock lock(fileSystem);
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
    std::vector<ListChange> changes;
    if (before && after) {
      changes = listChanges(*before, *after);
    } else {
      for (const ListKind kind : kAllListKinds) changes.push_back({kind, true});
    }
    const std::string shownBackup = shownBeside(output.file, backupName(number));
    try {
      outcome = undoScoreFile(number, lock, fileSystem);
    } catch (const UndoneButFailed& undone) {
      throw FailureAfterChange{
          undoReport(output, undone.outcome.kind, number, shownBackup, changes),
          whatWasDone(undone.outcome.kind, shownBackup), undone.failure};
    } catch (const UndoRefused& refused) {
      const std::string directory = shownBeside(output.file, "");
      if (refused.noBackup)
        throw CommandRefusal{
            "Nothing to undo: there is no backup " + directory + refused.problem.name,
            locationOf(CleanerCheck::NothingToUndo)};
      const bool aboutBackup = refused.problem.name != kScoreFileName;
      throw CommandRefusal{"Cannot undo: " + std::string(aboutBackup ? "the backup " : "") +
                               refused.problem.text(directory) + "; nothing was changed",
                           locationOf(CleanerCheck::UndoRefused)};
    }
    return undoReport(output, outcome.kind, number, shownBackup, changes);
  });
}

}  // namespace quimbrel
