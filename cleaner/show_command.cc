/*
 * Lists either the data file or its backup, as text or JSON, without writing to the file it reads.
 * runShow works out the names to show, then hands runCommand a function that inspects the backup,
 * loads the chosen record and returns the whole listing as one string. Only a data file's listing
 * ends with the backup note.
 */
#include "cleaner/show_command.h"

#include <new>
#include <string>

#include "cleaner/command_output.h"
#include "cleaner/score_listing.h"
#include "cleaner/shown_path.h"
#include "run_control/end_run.h"
#include "run_control/io_failure.h"
#include "score_file/score_file.h"

namespace quimbrel {

namespace {

// Refusals of this file.
constexpr FailureLocation kNoBackupToShow = failureLocation(ProgramPart::Cleaner, 0x0701);

// Why there is no backup to use: "quimbrel.dat~ does not exist".
std::string whyNoBackup(const BackupState& backup, std::string_view name) {
  // Call it only for a backup that is not Usable: any kind but Missing is explained by
  // backup.problem, which has to read on after "is".
  return std::string(name) +
         (backup.kind == BackupState::Missing ? " does not exist" : " is " + backup.problem);
}

}  // namespace

std::string backupNoteText(const BackupState& backup, std::string_view shownBackup) {
  if (backup.kind == BackupState::Usable) {
    return "Backup: " + std::string(shownBackup) + " of " + backupTimeText(backup.status) +
           " (quimbrel-clean --undo brings it back)\n";
  }
  return "Backup: none (" + whyNoBackup(backup, shownBackup) + ")\n";
}

std::string backupNoteJson(const BackupState& backup, std::string_view shownBackup) {
  // A bare member without braces or comma, for listingJson to take in; the reason for having no
  // backup appears only in the text form.
  if (backup.kind != BackupState::Usable) return "\"backup\": null";
  return "\"backup\": {\"file\": " + jsonString(shownBackup) +
         ", \"time\": " + jsonString(backupTimeRfc3339(backup.status)) + "}";
}

int runShow(const ScriptOutput& output, ShowSource source, std::FILE* out, std::FILE* err,
            FileSystem& fileSystem) {
  const std::string shownBackup = shownBeside(output.file, kBackupFileName);
  const std::string& listed = source == ShowSource::Backup ? shownBackup : output.file;
  return runCommand(listed, OutputRole::Result, out, err, [&] {
    // Inspected for the data file too, because its note tells the backup's state.
    const BackupState backup = inspectBackup(fileSystem);
    const bool json = output.format == ListingFormat::Json;
    if (source == ShowSource::Backup) {
      if (backup.kind != BackupState::Usable) {
        // Thrown before anything is loaded, so a refused backup yields no listing.
        throw CommandRefusal{"No backup to show: " + whyNoBackup(backup, kBackupFileName),
                             kNoBackupToShow};
      }
      const ScoreRecord record = loadBackup(backup, LoadAccess::ReadOnly, fileSystem).record;
      return json ? listingJson(record, shownBackup) : listingText(record);
    }
    const ScoreRecord record = loadScoreFile(fileSystem, LoadAccess::ReadOnly).record;
    return json ? listingJson(record, output.file, backupNoteJson(backup, shownBackup))
                : listingText(record) + "\n" + backupNoteText(backup, shownBackup);
  });
}

}  // namespace quimbrel
