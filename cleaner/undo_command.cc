#include "cleaner/undo_command.h"

#include <new>
#include <string>

#include "cleaner/command_output.h"
#include "cleaner/command_report.h"
#include "cleaner/shown_path.h"
#include "run_control/end_run.h"
#include "run_control/io_failure.h"
#include "score_file/backup_file.h"
#include "score_file/score_file.h"

namespace quimbrel {
namespace {

// Refusals of this file.
constexpr FailureLocation kNoBackup = failureLocation(ProgramPart::Cleaner, 0x0801);
constexpr FailureLocation kBackupRefused = failureLocation(ProgramPart::Cleaner, 0x0802);
constexpr FailureLocation kAnotherUsersBackup = failureLocation(ProgramPart::Cleaner, 0x0803);

}  // namespace

int runUndo(const ScriptOutput& output, std::FILE* out, std::FILE* err, FileSystem& fileSystem) {
  return runCommand(output.file, OutputRole::Confirmation, out, err, [&] {
    const BackupState state = inspectBackup(fileSystem);
    if (state.kind == BackupState::Missing) {
      throw CommandRefusal{std::string("Nothing to undo: there is no backup ") + kBackupFileName,
                           kNoBackup};
    }
    if (state.kind == BackupState::Refused) {
      throw CommandRefusal{std::string("Cannot undo: the backup ") + kBackupFileName + " is " +
                               state.problem + "; nothing was changed",
                           kBackupRefused};
    }
    LoadedScoreFile data = loadScoreFile(fileSystem);
    // A backup someone else put there would choose what the data file gets.
    if (state.status.st_uid != fileSystem.geteuid() &&
        state.status.st_uid != data.target.fileOwner) {
      throw CommandRefusal{std::string("Cannot undo: the backup ") + kBackupFileName +
                               " belongs to another user than you and the data file; nothing "
                               "was changed",
                           kAnotherUsersBackup};
    }
    const LoadedScoreFile backup = loadBackup(state, LoadAccess::ReadOnly, fileSystem);
    // Both saves or, after a failure, the first alone; never an interrupt
    // between them. The backup's record first: it is the one the user
    // wants back. The old backup is then replaced as a backup is made,
    // never written in place: its file may be shared with other names.
    const SignalsHeldWhileSaving held;
    saveScoreFile(backup.record, data.target, fileSystem);
    writeScoreFileCopy(data.record, kBackupFileName, data.target, fileSystem);
    return undoReport(output, shownBeside(output.file, kBackupFileName),
                      listChanges(data.record, backup.record));
  });
}

}  // namespace quimbrel
