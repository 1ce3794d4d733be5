/*
 * Lists the score file or one of its backups, as text or JSON. showCommand only stores the choice;
 * the files are read when its work runs. A backup is inspected before it is loaded and refused
 * unless usable, while the score file is followed by a note on its history, written by
 * backupNoteText or addBackupNoteJson.
 */
#include "script_commands/show_command.h"

#include <string>

#include "run_control/failure_locations.h"
#include "run_control/safe_text.h"
#include "score_file/score_file.h"
#include "script_commands/command_failures.h"
#include "script_commands/command_report.h"
#include "script_commands/json_writer.h"
#include "script_commands/score_listing.h"
#include "script_commands/shown_path.h"
#include "script_commands/undo_command.h"

namespace quimbrel {
namespace {

// Why there is no backup to use: "g/quimbrel.dat~ does not exist", the
// backup named by its path as shown.
std::string whyNoBackup(const BackupState& backup, std::string_view shown) {
  // Not for a usable backup: every kind but Missing is told by its `problem`, which must read on
  // from "is".
  return std::string(shown) +
         (backup.kind == BackupState::Missing ? " does not exist" : " is " + backup.problem);
}

}  // namespace

std::string backupNoteText(const std::vector<BackupState>& history, std::string_view file) {
  std::string text;
  for (const BackupState& backup : history) {
    // Backup 1 is told even when missing, the others only when something is there: with 1 usable,
    // 2 missing and 3 unusable, the note has lines for 1 and 3.
    if (backup.number > 1 && backup.kind == BackupState::Missing) continue;
    const std::string shown = visibleText(pathBeside(file, backup.name));
    text += backup.number == 1 ? "Backup: " : "Backup " + std::to_string(backup.number) + ": ";
    if (backup.kind == BackupState::Usable) {
      text += shown + " of " + backupTimeText(backup.status) + " (quimbrel-clean " +
              undoOption(backup.number) + " brings it back)\n";
    } else {
      text += "none (" + whyNoBackup(backup, shown) + ")\n";
    }
  }
  return text;
}

// Only usable backups are told, without the reasons the text gives for the others. "backup" is
// null when number 1 is not usable, even if "backups" holds others.
void addBackupNoteJson(JsonObject& json, const std::vector<BackupState>& history,
                       std::string_view file) {
  std::string newest = "null";
  std::string all = "[";
  for (const BackupState& backup : history) {
    if (backup.kind != BackupState::Usable) continue;
    const std::string path = pathBeside(file, backup.name);
    const std::string time = backupTimeRfc3339(backup.status);
    if (backup.number == 1)
      newest = JsonObject().addPath("file", path).addText("time", time).text();
    if (all.size() > 1) all += ",";
    // Number 1 goes in here too, so a usable one stands in both members.
    all += JsonObject()
               .addNumber("number", backup.number)
               .addPath("file", path)
               .addText("time", time)
               .text();
  }
  json.add("backup", newest).add("backups", all + "]");
}

// `number` counts only for ShowSource::Backup. `fileSystem` is held by reference and must outlive
// the command.
ScriptCommand showCommand(ShowSource source, int number, FileSystem& fileSystem) {
  return {
      .name = "show",
      .role = OutputRole::Result,
      .fileName = source == ShowSource::Backup ? backupName(number) : kScoreFileName,
      .work = [source, number, &fileSystem](const ReportOptions& options) {
        const bool json = options.format == ListingFormat::Json;
        JsonObject listing = jsonHead("show");
        if (source == ShowSource::Backup) {
          // inspectBackup needs the data file's owner and state, so that file is looked at first,
          // though loadScoreFile is not called on this path.
          const DataFileAndOwner data = lookAtDataFile(fileSystem);
          const BackupState backup = inspectBackup(number, data.owner, data.file, fileSystem);
          // The work returns its text whole, so a refusal thrown here comes with no part of a
          // listing.
          if (backup.kind != BackupState::Usable) {
            throw CommandRefusal{"No backup to show: " + whyNoBackup(backup, options.shownFile()),
                                 locationOf(ScriptCheck::NoBackupToShow)};
          }
          const ScoreRecord record = loadBackup(backup, LoadAccess::ReadOnly, fileSystem).record;
          if (!json) return listingText(record);
          return listing.addPath("file", options.file).add("lists", listsJson(record)).text() +
                 "\n";
        }
        const ScoreRecord record = loadScoreFile(fileSystem, LoadAccess::ReadOnly).record;
        // Comes after the load, so a score file that cannot be loaded ends the command before its
        // backups are inspected.
        const std::vector<BackupState> history = inspectHistory(fileSystem);
        // The added line feed leaves a blank line between the last list and the note.
        if (!json) return listingText(record) + "\n" + backupNoteText(history, options.file);
        listing.addPath("file", options.file).add("lists", listsJson(record));
        addBackupNoteJson(listing, history, options.file);
        // The object has no line feed of its own; this one ends its line, as JSON Lines needs.
        return listing.text() + "\n";
      }};
}

}  // namespace quimbrel
