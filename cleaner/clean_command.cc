/*
 * Resets score lists in a loaded data file and saves the result, with or without a backup.
 * parseCleanTarget turns a word into a target, cleanRecord applies targets to a record in memory
 * and returns the lines that confirm them, and runClean puts load, cleaning and save in order
 * inside runCommand. The file is saved only when the cleaned record differs from the copy taken at
 * loading.
 */
#include "cleaner/clean_command.h"

#include <array>
#include <new>
#include <utility>

#include "cleaner/command_output.h"
#include "cleaner/menu_screen.h"
#include "cleaner/reset_tables.h"
#include "run_control/end_run.h"
#include "run_control/io_failure.h"
#include "score_file/backup_history.h"
#include "score_file/score_file.h"

namespace quimbrel {
namespace {

// A line of blanks alone has no last character to find and gives an empty string; in "ab  " the
// last one is at 1, so two characters are kept.
std::string withoutTrailingBlanks(std::string_view line) {
  const std::size_t end = line.find_last_not_of(' ');
  return std::string(line.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

}  // namespace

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
  for (const auto& [spelling, target] : kWords) {
    if (word == spelling) return target;
  }
  return std::nullopt;
}

std::vector<std::string> cleanRecord(ScoreRecord& record, std::span<const CleanTarget> targets) {
  std::vector<std::string> lines;
  for (const CleanTarget target : targets) {
    if (target == CleanTarget::All) {
      for (const ListKind kind : kAllListKinds) resetList(record, kind, allListsTable(kind));
      for (const ListKind kind : kAllListKinds) {
        lines.push_back(withoutTrailingBlanks(allListsConfirmLine(kind)));
      }
    } else {
      // Relies on a single target's number being one above its list's in ListKind; All names no
      // single list and must be caught before this cast.
      const auto kind = static_cast<ListKind>(static_cast<int>(target) - 1);
      resetList(record, kind, singleListTable(kind));
      lines.push_back(withoutTrailingBlanks(confirmLine(kind)));
    }
  }
  return lines;
}

int runClean(std::span<const CleanTarget> targets, BackupChoice backup, std::FILE* out,
             std::FILE* err, FileSystem& fileSystem) {
  return runCommand(out, err, [&] {
    auto [record, target] = loadScoreFile(fileSystem);
    // Copied before cleanRecord changes the record: the copy shows whether anything changed and is
    // handed over for the backup.
    const ScoreRecord asLoaded = record;
    std::string confirmation;
    for (const std::string& line : cleanRecord(record, targets)) confirmation += line + "\n";
    // Lists that are clean already: nothing to write, no backup to keep.
    if (sameRecord(record, asLoaded)) return confirmation;
    // The backup and the save, together.
    const SignalsHeldWhileSaving held;
    if (backup == BackupChoice::None) {
      saveScoreFile(record, target, fileSystem);
      return confirmation;
    }
    try {
      saveKeepingBackup(record, asLoaded, target, BackupNeed::Required, fileSystem);
    } catch (const BackupNotKept& notKept) {
      // Only BackupNotKept becomes this refusal; another exception leaves the lambda as it is, and
      // no confirmation is returned.
      throw CommandRefusal{std::string("quimbrel-clean: ") + target.name +
                           ": nothing was cleaned: no backup can be kept in " + kBackupFileName +
                           " (" + notKept.reason + "); --no-backup cleans without one\n"};
    }
    return confirmation;
  });
}

}  // namespace quimbrel
