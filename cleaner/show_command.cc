#include "cleaner/show_command.h"

#include <new>
#include <string>

#include "cleaner/command_output.h"
#include "cleaner/score_listing.h"
#include "run_control/end_run.h"
#include "run_control/io_failure.h"
#include "score_file/score_file.h"

namespace quimbrel {

namespace {

// Why there is no backup to use: "quimbrel.dat~ does not exist".
std::string whyNoBackup(const BackupState& backup) {
  const std::string name = kBackupFileName;
  return backup.kind == BackupState::Missing ? name + " does not exist"
                                             : name + " is " + backup.problem;
}

}  // namespace

std::string backupNoteText(const BackupState& backup) {
  if (backup.kind == BackupState::Usable) {
    return std::string("Backup: ") + kBackupFileName + " of " + backupTimeText(backup.status) +
           " (quimbrel-clean --undo brings it back)\n";
  }
  return "Backup: none (" + whyNoBackup(backup) + ")\n";
}

std::string backupNoteJson(const BackupState& backup) {
  if (backup.kind != BackupState::Usable) return "\"backup\": null";
  return "\"backup\": {\"file\": " + jsonString(kBackupFileName) +
         ", \"time\": " + jsonString(backupTimeRfc3339(backup.status)) + "}";
}

int runShow(ListingFormat format, ShowSource source, std::FILE* out, std::FILE* err,
            FileSystem& fileSystem) {
  return runCommand(out, err, [&] {
    const BackupState backup = inspectBackup(fileSystem);
    const bool json = format == ListingFormat::Json;
    if (source == ShowSource::Backup) {
      if (backup.kind != BackupState::Usable) {
        throw CommandRefusal{"quimbrel-clean: no backup to show: " + whyNoBackup(backup) + "\n"};
      }
      const ScoreRecord record = loadBackup(backup, LoadAccess::ReadOnly, fileSystem).record;
      return json ? listingJson(record, kBackupFileName) : listingText(record);
    }
    const ScoreRecord record = loadScoreFile(fileSystem, LoadAccess::ReadOnly).record;
    return json ? listingJson(record, kScoreFileName, backupNoteJson(backup))
                : listingText(record) + "\n" + backupNoteText(backup);
  });
}

}  // namespace quimbrel
