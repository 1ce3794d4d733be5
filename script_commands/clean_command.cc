#include "script_commands/clean_command.h"

#include <optional>
#include <string>

#include "cleaner/reset_tables.h"
#include "run_control/end_run.h"
#include "run_control/held_signals.h"
#include "run_control/safe_text.h"
#include "score_file/score_file.h"
#include "script_commands/command_report.h"
#include "script_commands/script_failures.h"
#include "script_commands/shown_path.h"

namespace quimbrel {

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

ScriptCommand cleanCommand(std::span<const CleanTarget> targets, BackupChoice backup,
                           FileSystem& fileSystem) {
  return {.name = "clean",
          .dryRun = false,
          .role = OutputRole::Confirmation,
          .work = [targets, backup, &fileSystem](const ScriptOutput& output) {
            LoadedScoreFile file = loadScoreFile(fileSystem);
            ScoreRecord& record = file.record;
            const ScoreRecord loaded = record;
            const std::vector<ListChange> changes = cleanRecord(record, targets);
            const auto report = [&](const std::optional<std::string>& backupKept) {
              return cleanReport(output, CleanMode::Saved, changes, record, backupKept);
            };
            // Lists that are clean already: nothing to write, no backup to keep.
            if (!anyChanged(changes)) return report(std::nullopt);
            // The backup and the save, together.
            const SignalsHeldWhileSaving held;
            if (backup == BackupChoice::None) {
              saveScoreFile(record, file.target, fileSystem);
              return report(std::nullopt);
            }
            const std::string kept = pathBeside(output.file, kBackupFileName);
            try {
              saveKeepingBackup(record, loaded, file.target, BackupNeed::Required, fileSystem);
            } catch (const BackupNotKept& notKept) {
              throw CommandRefusal{"Nothing was cleaned: no backup can be kept in " +
                                       visibleText(kept) + " (" + notKept.reason +
                                       "); --no-backup cleans without one",
                                   locationOf(ScriptCheck::NoBackupForClean)};
            }
            return report(kept);
          }};
}

}  // namespace quimbrel
