/*
 * Resets chosen score lists to their tables and saves the result under the directory lock, as a
 * deferred command. The work loads the record, resets it in memory, and writes only if some list
 * came out different. The save keeps a backup unless told not to, and its failures are sorted by
 * whether the data file had already changed.
 */
#include "script_commands/clean_command.h"

#include <optional>
#include <string>

#include "cleaner/reset_tables.h"
#include "run_control/failure_locations.h"
#include "run_control/held_signals.h"
#include "run_control/safe_text.h"
#include "score_file/directory_lock.h"
#include "score_file/score_file.h"
#include "script_commands/command_failures.h"
#include "script_commands/command_report.h"
#include "script_commands/shown_path.h"

namespace quimbrel {

// Targets apply in order to the same record, so where two cover one list the later reset stands.
// Changes are judged against the copy taken at entry, after all resets, so a list that ends up as
// it began counts as unchanged.
std::vector<ListChange> cleanRecord(ScoreRecord& record, std::span<const CleanTarget> targets) {
  const ScoreRecord before = record;
  for (const CleanTarget target : targets) {
    if (const std::optional<ListKind> kind = singleList(target)) {
      resetList(record, *kind, singleListTable(*kind));
    } else {
      for (const ListKind each : kAllListKinds) resetList(record, each, allListsTable(each));
    }
  }
  std::vector<ListChange> changes;
  for (const ListKind kind : namedLists(targets)) {
    changes.push_back({kind, listDiffers(before, record, kind)});
  }
  return changes;
}

// Nothing is loaded until `work` runs. It holds a view of the targets and a reference to the file
// system, so both must outlive the returned command.
ScriptCommand cleanCommand(std::span<const CleanTarget> targets, BackupChoice backup,
                           FileSystem& fileSystem) {
  return {.name = "clean",
          .dryRun = false,
          .role = OutputRole::Confirmation,
          .work = [targets, backup, &fileSystem](const ReportOptions& options) {
            // Held from the load on, so that another run's save cannot come
            // between.
            const DirectoryLock lock(fileSystem);
            LoadedScoreFile file = loadScoreFile(fileSystem);
            ScoreRecord& record = file.record;
            // cleanRecord overwrites `record` in place, and the report needs both states.
            const ScoreRecord loaded = record;
            const std::vector<ListChange> changes = cleanRecord(record, targets);
            const auto report = [&](const std::optional<std::string>& backupKept) {
              return cleanReport(options, CleanMode::Saved, changes, {loaded, record}, backupKept);
            };
            // Lists that are clean already: nothing to write, no backup to keep.
            if (!anyChanged(changes)) return report(std::nullopt);
            // The backup and the save, together.
            const SignalsHeldWhileSaving held;
            // Also selects the save below: an empty value means saving without a backup.
            const std::optional<std::string> kept =
                backup == BackupChoice::None
                    ? std::nullopt
                    : std::optional(pathBeside(options.file, kBackupFileName));
            try {
              if (!kept) {
                saveScoreFile(record, file.target, lock, fileSystem);
              } else {
                saveKeepingBackup(record, file.target, BackupNeed::Required, lock, fileSystem);
              }
            } catch (const IoFailure& failure) {
              // With the file untouched the failure passes on as it is; otherwise the report goes
              // along, since the cleaning took effect.
              if (!failure.fileChanged()) throw;
              throw FailureAfterChange{report(kept), "Cleaned", failure};
            } catch (const BackupNotKept& notKept) {
              // Reading `*kept` relies on BackupNotKept coming only from the save that keeps a
              // backup.
              throw CommandRefusal{
                  "Nothing was cleaned: no backup can be kept in " + visibleText(*kept) + " (" +
                      notKept.problem.text(visibleText(pathBeside(options.file, ""))) +
                      "); --no-backup cleans without one",
                  locationOf(ScriptCheck::NoBackupForClean)};
            }
            return report(kept);
          }};
}

}  // namespace quimbrel
