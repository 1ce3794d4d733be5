#include "cleaner/run_menu.h"

#include "cleaner/menu_screen.h"
#include "cleaner/reset_tables.h"
#include "run_control/failure_locations.h"
#include "run_control/io_failure.h"
#include "score_file/score_file.h"
#include "script_commands/shown_path.h"

namespace quimbrel {
namespace {

// One failure location for each line of the menu and of each list.
static_assert(valueCount(CleanerCheck::MenuLine) == kMenuLines.size());
// locationFor uses the kind's value as the index into a check, so each of these checks needs
// exactly one value per list.
static_assert(valueCount(CleanerCheck::CleanedLine) == kAllListKinds.size());
static_assert(valueCount(CleanerCheck::ConfirmLine) == kAllListKinds.size());
static_assert(valueCount(CleanerCheck::AllListsConfirmLine) == kAllListKinds.size());

// Moves first, since the text goes to the cursor position. A failure code from writeText raises in
// checkIoCode, which is how a failed write keeps the command from reaching its save.
void writeAt(TextConsole& console, int column, int row, std::string_view text,
             FailureLocation location) {
  console.moveCursor(static_cast<int16_t>(column), static_cast<int16_t>(row));
  checkIoCode(console.writeText(text), location);
}

FailureLocation locationFor(CleanerCheck check, ListKind kind) {
  return locationOf(check, static_cast<std::size_t>(kind));
}

}  // namespace

// Blocks until an allowed key arrives or waitKey throws. With an empty `allowed` no key could end
// the loop.
char readMenuKey(TextConsole& console, std::string_view allowed) {
  for (;;) {
    const char key = console.waitKey();
    if (allowed.find(key) != std::string_view::npos) return key;
  }
}

void runMenu(TextConsole& console, LinesAfterRun& lines, std::string_view shownFile,
             BackupChoice backup, FileSystem& fileSystem) {
  auto [record, target] = loadScoreFile(fileSystem);
  ScoreRecord inFile = record;  // what the file holds now

  for (std::size_t i = 0; i < kMenuLines.size(); ++i) {
    const ScreenLine& line = kMenuLines[i];
    writeAt(console, line.column, line.row, line.text, locationOf(CleanerCheck::MenuLine, i));
  }

  for (;;) {
    writeAt(console, kPromptColumn, kPromptRow, "", locationOf(CleanerCheck::Prompt));
    const char key = readMenuKey(console, kMenuKeys);
    if (key == '9' || key == '\x1b') {
      console.closeConsole();
      return;
    }

    if (key == '5') {
      for (ListKind kind : kAllListKinds) resetList(record, kind, allListsTable(kind));
      for (ListKind kind : kAllListKinds) {
        writeAt(console, kCommandColumn, listLineRow(kind), cleanLine(kind),
                locationFor(CleanerCheck::CleanedLine, kind));
      }
      for (ListKind kind : kAllListKinds) {
        writeAt(console, kCommandColumn, confirmationRow(kind), allListsConfirmLine(kind),
                locationFor(CleanerCheck::AllListsConfirmLine, kind));
      }
    } else {
      const auto kind = static_cast<ListKind>(key - '1');
      resetList(record, kind, singleListTable(kind));
      writeAt(console, kCommandColumn, listLineRow(kind), cleanLine(kind),
              locationFor(CleanerCheck::CleanedLine, kind));
      writeAt(console, kCommandColumn, confirmationRow(kind), confirmLine(kind),
              locationFor(CleanerCheck::ConfirmLine, kind));
    }
    console.showWritten();  // the command's lines are on the screen before the save
    // A command that leaves the lists as they are writes nothing.
    if (sameRecord(record, inFile)) continue;
    SaveOutcome saved;  // goes after the lock: see SaveOutcome::replaced
    // Held only while it saves: other runs may save between the keys.
    const DirectoryLock lock(fileSystem);
    if (backup == BackupChoice::Make) {
      // A backup at the first save, and again where someone else has
      // written into the file since this run's last.
      saved = saveKeepingBackup(record, target, BackupNeed::WhereItCan, lock, fileSystem);
      if (!saved.backupProblem.problem.empty()) {
        lines.set(noBackupNotice(shownFile, pathBeside(shownFile, kBackupFileName),
                                 saved.backupProblem.text(pathBeside(shownFile, ""))));
      }
    } else {
      saved = saveScoreFile(record, target, lock, fileSystem);
    }
    inFile = record;
  }
}

}  // namespace quimbrel
