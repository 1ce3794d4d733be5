#include "cleaner/undo_command.h"

#include <new>
#include <string>

#include "cleaner/command_output.h"
#include "run_control/end_run.h"
#include "run_control/io_failure.h"
#include "score_file/backup_file.h"
#include "score_file/score_file.h"

namespace quimbrel {

int runUndo(std::FILE* out, std::FILE* err, FileSystem& fileSystem) {
  return runCommand(out, err, [&] {
    const BackupState state = inspectBackup(fileSystem);
    if (state.kind == BackupState::Missing) {
      throw CommandRefusal{std::string("quimbrel-clean: nothing to undo: there is no backup ") +
                           kBackupFileName + "\n"};
    }
    if (state.kind == BackupState::Refused) {
      throw CommandRefusal{std::string("quimbrel-clean: cannot undo: the backup ") +
                           kBackupFileName + " is " + state.problem + "; nothing was changed\n"};
    }
    LoadedScoreFile data = loadScoreFile(fileSystem);
    LoadedScoreFile backup = loadBackup(state, LoadAccess::ReadWrite, fileSystem);
    // Both saves or, after a failure, the first alone; never an interrupt
    // between them. The backup's record first: it is the one the user
    // wants back.
    const SignalsHeldWhileSaving held;
    saveScoreFile(backup.record, data.target, fileSystem);
    saveScoreFile(data.record, backup.target, fileSystem);
    return std::string("Swapped ") + kScoreFileName + " and its backup " + kBackupFileName +
           "; --undo again swaps them back.\n";
  });
}

}  // namespace quimbrel
