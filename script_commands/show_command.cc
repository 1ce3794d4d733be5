#include "script_commands/show_command.h"

#include <string>

#include "run_control/end_run.h"
#include "run_control/io_failure.h"
#include "score_file/score_file.h"
#include "script_commands/command_output.h"
#include "script_commands/score_listing.h"
#include "script_commands/script_failures.h"
#include "script_commands/shown_path.h"

namespace quimbrel {

namespace {

// Why there is no backup to use: "quimbrel.dat~ does not exist".
std::string whyNoBackup(const BackupState& backup, std::string_view name) {
  return std::string(name) +
         (backup.kind == BackupState::Missing ? " does not exist" : " is " + backup.problem);
}

std::string undoCommand(int number) {
  return number == 1 ? "quimbrel-clean --undo" : "quimbrel-clean --undo=" + std::to_string(number);
}

}  // namespace

std::string backupNoteText(const std::vector<BackupState>& history, std::string_view shownFile) {
  std::string text;
  for (const BackupState& backup : history) {
    if (backup.number > 1 && backup.kind == BackupState::Missing) continue;
    const std::string shown = shownBeside(shownFile, backup.name);
    text += backup.number == 1 ? "Backup: " : "Backup " + std::to_string(backup.number) + ": ";
    if (backup.kind == BackupState::Usable) {
      text += shown + " of " + backupTimeText(backup.status) + " (" + undoCommand(backup.number) +
              " brings it back)\n";
    } else {
      text += "none (" + whyNoBackup(backup, shown) + ")\n";
    }
  }
  return text;
}

std::string backupNoteJson(const std::vector<BackupState>& history, std::string_view shownFile) {
  std::string newest = "null";
  std::string all;
  for (const BackupState& backup : history) {
    if (backup.kind != BackupState::Usable) continue;
    const std::string fileAndTime = "\"file\": " + jsonString(shownBeside(shownFile, backup.name)) +
                                    ", \"time\": " + jsonString(backupTimeRfc3339(backup.status));
    if (backup.number == 1) newest = "{" + fileAndTime + "}";
    if (!all.empty()) all += ", ";
    all += "{\"number\": " + std::to_string(backup.number) + ", " + fileAndTime + "}";
  }
  return "\"backup\": " + newest + ", \"backups\": [" + all + "]";
}

int runShow(const ScriptOutput& output, ShowSource source, int number, std::FILE* out,
            std::FILE* err, FileSystem& fileSystem) {
  const std::string shownBackup = shownBeside(output.file, backupName(number));
  const std::string& listed = source == ShowSource::Backup ? shownBackup : output.file;
  return runCommandToEnd(listed, OutputRole::Result, out, err, [&] {
    const bool json = output.format == ListingFormat::Json;
    if (source == ShowSource::Backup) {
      const DataFileNow data = lookAtDataFile(fileSystem);
      const BackupState backup = inspectBackup(number, data.owner, data.file, fileSystem);
      if (backup.kind != BackupState::Usable) {
        throw CommandRefusal{"No backup to show: " + whyNoBackup(backup, backup.name),
                             locationOf(ScriptCheck::NoBackupToShow)};
      }
      const ScoreRecord record = loadBackup(backup, LoadAccess::ReadOnly, fileSystem).record;
      return json ? listingJson(record, shownBackup) : listingText(record);
    }
    const ScoreRecord record = loadScoreFile(fileSystem, LoadAccess::ReadOnly).record;
    const std::vector<BackupState> history = inspectHistory(fileSystem);
    return json ? listingJson(record, output.file, backupNoteJson(history, output.file))
                : listingText(record) + "\n" + backupNoteText(history, output.file);
  });
}

}  // namespace quimbrel
