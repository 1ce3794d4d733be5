#include "cleaner/undo_command.h"

#include <string>

#include "cleaner/command_output.h"
#include "score_file/backup_history.h"
#include "score_file/score_file.h"
#include "score_file/undo.h"

namespace quimbrel {

int runUndo(int number, std::FILE* out, std::FILE* err, FileSystem& fileSystem) {
  return runCommand(out, err, [&] {
    // Its few steps run to their end together.
    const SignalsHeldWhileSaving held;
    UndoOutcome outcome;
    try {
      outcome = undoScoreFile(number, fileSystem);
    } catch (const UndoRefused& refused) {
      throw CommandRefusal{std::string("quimbrel-clean: ") +
                           (refused.noBackup
                                ? "nothing to undo: " + refused.reason
                                : "cannot undo: " + refused.reason + "; nothing was changed") +
                           "\n"};
    }
    const std::string again = number == 1 ? "--undo" : "--undo=" + std::to_string(number);
    const std::string data = kScoreFileName;
    switch (outcome.kind) {
      case UndoOutcome::Exchanged:
        return "Swapped " + data + " and its backup " + outcome.backup + "; " + again +
               " again swaps them back.\n";
      case UndoOutcome::Restored:
        return "Brought " + data + " back from its backup " + outcome.backup +
               ", which now has the data file's name.\n";
      case UndoOutcome::Saved:
        return "Saved the lists of " + outcome.backup + " into " + data +
               ", keeping the lists it held in " + kBackupFileName + "; --undo brings them back.\n";
    }
    return std::string();
  });
}

}  // namespace quimbrel
