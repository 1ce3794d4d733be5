#include "script_commands/clean_command.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <new>
#include <utility>

#include "cleaner/reset_tables.h"
#include "run_control/end_run.h"
#include "run_control/held_signals.h"
#include "run_control/io_failure.h"
#include "score_file/backup_history.h"
#include "score_file/score_file.h"
#include "script_commands/command_output.h"
#include "script_commands/command_report.h"
#include "script_commands/script_failures.h"
#include "script_commands/shown_path.h"

namespace quimbrel {
std::optional<CleanTarget> parseCleanTarget(std::string_view word) {
  static constexpr std::array<std::pair<std::string_view, CleanTarget>, 10> kWords = {{
      {"adding", CleanTarget::Adding},
      {"subtracting", CleanTarget::Subtracting},
      {"multiplying", CleanTarget::Multiplying},
      {"dividing", CleanTarget::Dividing},
      {"all", CleanTarget::All},
      {"1", CleanTarget::Adding},
      {"2", CleanTarget::Subtracting},
      {"3", CleanTarget::Multiplying},
      {"4", CleanTarget::Dividing},
      {"5", CleanTarget::All},
  }};
  const auto sameLetters = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) == y;
           });
  };
  for (const auto& [spelling, target] : kWords) {
    if (sameLetters(word, spelling)) return target;
  }
  return std::nullopt;
}

void cleanRecord(ScoreRecord& record, std::span<const CleanTarget> targets) {
  for (const CleanTarget target : targets) {
    if (target == CleanTarget::All) {
      for (const ListKind kind : kAllListKinds) resetList(record, kind, allListsTable(kind));
    } else {
      const auto kind = static_cast<ListKind>(static_cast<int>(target) - 1);
      resetList(record, kind, singleListTable(kind));
    }
  }
}

int runClean(std::span<const CleanTarget> targets, BackupChoice backup, const ScriptOutput& output,
             std::FILE* out, std::FILE* err, FileSystem& fileSystem) {
  return runCommandToEnd(output.file, OutputRole::Confirmation, out, err, [&] {
    LoadedScoreFile file = loadScoreFile(fileSystem);
    ScoreRecord& record = file.record;
    SaveTarget& target = file.target;
    const ScoreRecord loaded = record;
    cleanRecord(record, targets);
    const auto report = [&](const std::optional<std::string>& backupKept) {
      return cleanReport(output, CleanMode::Saved, listChanges(loaded, record, targets), record,
                         backupKept);
    };
    // Lists that are clean already: nothing to write, no backup to keep.
    if (sameRecord(record, loaded)) return report(std::nullopt);
    // The backup and the save, together.
    const SignalsHeldWhileSaving held;
    if (backup == BackupChoice::None) {
      saveScoreFile(record, target, fileSystem);
      return report(std::nullopt);
    }
    const std::string kept = shownBeside(output.file, kBackupFileName);
    try {
      saveKeepingBackup(record, loaded, target, BackupNeed::Required, fileSystem);
    } catch (const BackupNotKept& notKept) {
      throw CommandRefusal{"Nothing was cleaned: no backup can be kept in " + kept + " (" +
                               notKept.reason + "); --no-backup cleans without one",
                           locationOf(ScriptCheck::NoBackupForClean)};
    }
    return report(kept);
  });
}

}  // namespace quimbrel
