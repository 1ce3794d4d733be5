#include "cleaner/run_menu.h"

#include "cleaner/menu_screen.h"
#include "cleaner/reset_tables.h"
#include "run_control/end_run.h"
#include "run_control/io_failure.h"
#include "score_file/score_file.h"

namespace quimbrel {
namespace {

// Checks of this file: one per menu line, then one per line a command writes.
constexpr uint16_t kMenuLineCheck = 0x0100;      // + index of the menu line
constexpr uint16_t kCleanLineCheck = 0x0200;     // + list number
constexpr uint16_t kConfirmLineCheck = 0x0300;   // + list number
constexpr uint16_t kAllListsLineCheck = 0x0400;  // + list number
constexpr uint16_t kPromptCheck = 0x0500;

void writeAt(TextConsole& console, int column, int row, std::string_view text, uint16_t check) {
  console.moveCursor(static_cast<int16_t>(column), static_cast<int16_t>(row));
  checkIoCode(console.writeText(text), failureLocation(ProgramPart::Cleaner, check));
}

uint16_t checkFor(uint16_t base, ListKind kind) {
  return static_cast<uint16_t>(base + listNumber(kind));
}

}  // namespace

char readMenuKey(TextConsole& console, std::string_view allowed) {
  for (;;) {
    const char key = console.waitKey();
    if (allowed.find(key) != std::string_view::npos) return key;
  }
}

void runMenu(TextConsole& console, FinalLines& lines, BackupChoice backup, FileSystem& fileSystem) {
  auto [record, target] = loadScoreFile(fileSystem);
  const ScoreRecord asLoaded = record;
  ScoreRecord inFile = record;  // what the file holds now
  bool backupDue = backup == BackupChoice::Make;

  for (std::size_t i = 0; i < kMenuLines.size(); ++i) {
    const ScreenLine& line = kMenuLines[i];
    writeAt(console, line.column, line.row, line.text, static_cast<uint16_t>(kMenuLineCheck + i));
  }

  for (;;) {
    writeAt(console, kPromptColumn, kPromptRow, "", kPromptCheck);
    const char key = readMenuKey(console, kMenuKeys);
    if (key == '9' || key == '\x1b') console.closeConsole();

    if (key == '5') {
      for (ListKind kind : kAllListKinds) resetList(record, kind, allListsTable(kind));
      for (ListKind kind : kAllListKinds) {
        writeAt(console, kCommandColumn, listLineRow(kind), cleanLine(kind),
                checkFor(kCleanLineCheck, kind));
      }
      for (ListKind kind : kAllListKinds) {
        writeAt(console, kCommandColumn, confirmationRow(kind), allListsConfirmLine(kind),
                checkFor(kAllListsLineCheck, kind));
      }
    } else {
      const auto kind = static_cast<ListKind>(key - '1');
      resetList(record, kind, singleListTable(kind));
      writeAt(console, kCommandColumn, listLineRow(kind), cleanLine(kind),
              checkFor(kCleanLineCheck, kind));
      writeAt(console, kCommandColumn, confirmationRow(kind), confirmLine(kind),
              checkFor(kConfirmLineCheck, kind));
    }
    console.showWritten();  // the command's lines are on the screen before the save
    // A command that leaves the lists as they are writes nothing.
    if (sameRecord(record, inFile)) continue;
    if (backupDue) {
      backupDue = false;
      const SaveOutcome saved =
          saveKeepingBackup(record, asLoaded, target, BackupNeed::WhereItCan, fileSystem);
      if (!saved.backupKept) lines.set(noBackupNotice(saved.backupProblem));
    } else {
      saveScoreFile(record, target, fileSystem);
    }
    inFile = record;
  }
}

}  // namespace quimbrel
