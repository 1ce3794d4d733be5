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
  const std::string outOfMemory = commandOutOfMemoryText();
  try {
    const BackupState state = inspectBackup(fileSystem);
    if (state.kind == BackupState::Missing) {
      writeReport(err, std::string("quimbrel-clean: nothing to undo: there is no backup ") +
                           kBackupFileName + "\n");
      return kExitFailure;
    }
    if (state.kind == BackupState::Refused) {
      writeReport(err, std::string("quimbrel-clean: cannot undo: the backup ") + kBackupFileName +
                           " is " + state.problem + "; nothing was changed\n");
      return kExitFailure;
    }
    LoadedScoreFile data = loadScoreFile(fileSystem);
    LoadedScoreFile backup = loadBackup(state, LoadAccess::ReadWrite, fileSystem);
    // The backup's record first: it is the one the user wants back.
    saveScoreFile(backup.record, data.target, fileSystem);
    saveScoreFile(data.record, backup.target, fileSystem);
  } catch (const IoFailure& failure) {
    writeReport(err, commandFailureText(failure));
    return kExitFailure;
  } catch (const std::bad_alloc&) {
    writeReport(err, outOfMemory);
    return kExitFailure;
  }
  return writeResult(out, err,
                     std::string("Swapped ") + kScoreFileName + " and its backup " +
                         kBackupFileName + "; --undo again swaps them back.\n")
             ? kExitNormal
             : kExitFailure;
}

}  // namespace quimbrel
