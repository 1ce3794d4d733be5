#include "cleaner/show_command.h"

#include <string>

#include "cleaner/command_output.h"
#include "cleaner/score_listing.h"
#include "score_file/score_file.h"

namespace quimbrel {

namespace {

// Why there is no backup to use: "quimbrel.dat~ does not exist".
std::string whyNoBackup(const BackupState& backup) {
  return backup.kind == BackupState::Missing ? backup.name + " does not exist"
                                             : backup.name + " is " + backup.problem;
}

std::string undoCommand(int number) {
  return number == 1 ? "quimbrel-clean --undo" : "quimbrel-clean --undo=" + std::to_string(number);
}

}  // namespace

std::string backupNoteText(const std::vector<BackupState>& history) {
  std::string text;
  for (const BackupState& backup : history) {
    if (backup.number > 1 && backup.kind == BackupState::Missing) continue;
    text += backup.number == 1 ? "Backup: " : "Backup " + std::to_string(backup.number) + ": ";
    if (backup.kind == BackupState::Usable) {
      text += backup.name + " of " + backupTimeText(backup.status) + " (" +
              undoCommand(backup.number) + " brings it back)\n";
    } else {
      text += "none (" + whyNoBackup(backup) + ")\n";
    }
  }
  return text;
}

std::string backupNoteJson(const std::vector<BackupState>& history) {
  std::string newest = "null";
  std::string all;
  for (const BackupState& backup : history) {
    if (backup.kind != BackupState::Usable) continue;
    const std::string fileAndTime = "\"file\": " + jsonString(backup.name) +
                                    ", \"time\": " + jsonString(backupTimeRfc3339(backup.status));
    if (backup.number == 1) newest = "{" + fileAndTime + "}";
    if (!all.empty()) all += ", ";
    all += "{\"number\": " + std::to_string(backup.number) + ", " + fileAndTime + "}";
  }
  return "\"backup\": " + newest + ", \"backups\": [" + all + "]";
}

int runShow(ListingFormat format, ShowSource source, int number, std::FILE* out, std::FILE* err,
            FileSystem& fileSystem) {
  return runCommand(out, err, [&] {
    const bool json = format == ListingFormat::Json;
    if (source == ShowSource::Backup) {
      const DataFileNow data = lookAtDataFile(fileSystem);
      const BackupState backup = inspectBackup(number, data.owner, data.file, fileSystem);
      if (backup.kind != BackupState::Usable) {
        throw CommandRefusal{"quimbrel-clean: no backup to show: " + whyNoBackup(backup) + "\n"};
      }
      const ScoreRecord record = loadBackup(backup, LoadAccess::ReadOnly, fileSystem).record;
      return json ? listingJson(record, backup.name) : listingText(record);
    }
    const ScoreRecord record = loadScoreFile(fileSystem, LoadAccess::ReadOnly).record;
    const std::vector<BackupState> history = inspectHistory(fileSystem);
    return json ? listingJson(record, kScoreFileName, backupNoteJson(history))
                : listingText(record) + "\n" + backupNoteText(history);
  });
}

}  // namespace quimbrel
