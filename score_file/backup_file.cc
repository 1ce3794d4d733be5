/*
 * Makes, examines and reloads the backup that stands beside the data file. inspectBackup sorts one
 * lstat into a BackupState, and loadBackup needs a Usable one, since it compares the file it loads
 * with that stat. The time functions format the same stat's modification time through localTime. A
 * failed copy comes back as text, a failed load as IoFailure.
 */
#include "score_file/backup_file.h"

#include <cerrno>
#include <cstring>

#include "run_control/io_failure.h"
#include "score_file/file_failures.h"

namespace quimbrel {
namespace {

std::string localTime(const struct stat& status, const char* format) {
  struct tm local;
  const time_t seconds = status.st_mtim.tv_sec;
  if (::localtime_r(&seconds, &local) == nullptr) return "?";
  char text[64];
  const std::size_t n = std::strftime(text, sizeof text, format, &local);
  return std::string(text, n);
}

}  // namespace

std::string backUpScoreFile(const ScoreRecord& loaded, const SaveTarget& dataFile, FileSystem& fs) {
  try {
    writeScoreFileCopy(loaded, kBackupFileName, dataFile, fs);
  } catch (const IoFailure& failure) {
    return failure.message();
  }
  return "";
}

BackupState inspectBackup(FileSystem& fs) {
  BackupState state;
  if (fs.lstat(kBackupFileName, &state.status) != 0) {
    if (errno == ENOENT) return state;
    state.kind = BackupState::Refused;
    state.problem = std::string("cannot be looked at: ") + std::strerror(errno);
    return state;
  }
  // Refused stands until every test below has passed; only the last branch lifts it.
  state.kind = BackupState::Refused;
  const mode_t type = state.status.st_mode & S_IFMT;
  if (type == S_IFLNK) {
    state.problem = "a symbolic link, not a file";
  } else if (type == S_IFDIR) {
    state.problem = "a directory, not a file";
  } else if (type != S_IFREG) {
    state.problem = "a FIFO, a device or a socket, not a file";
  } else if (state.status.st_size != static_cast<off_t>(kRecordSize)) {
    state.problem =
        std::to_string(state.status.st_size) + " bytes long, not " + std::to_string(kRecordSize);
  } else if (state.status.st_nlink > 1) {
    // Another name of the same file, the data file's own among them.
    state.problem = "a file with other hard links";
  } else {
    state.kind = BackupState::Usable;
  }
  return state;
}

LoadedScoreFile loadBackup(const BackupState& usable, LoadAccess access, FileSystem& fs) {
  LoadedScoreFile backup = loadScoreFile(fs, access, kBackupFileName);
  // The load went by name again, so the name may have changed hands since the lstat. A link is
  // refused even where it leads to the very file inspected, whose identity would match.
  if (backup.target.link || backup.target.file != identityOf(usable.status)) {
    fail(io_code::kFileReplaced, FileCheck::BackupChanged);
  }
  return backup;
}

std::string noBackupNotice(std::string_view reason) {
  return std::string("quimbrel-clean: no backup was made in ") + kBackupFileName + ": " +
         std::string(reason);
}

std::string backupTimeText(const struct stat& status) {
  return localTime(status, "%Y-%m-%d %H:%M:%S %z");
}

std::string backupTimeRfc3339(const struct stat& status) {
  const std::string time = localTime(status, "%Y-%m-%dT%H:%M:%S%z");
  if (time.size() < 5) return time;
  // +0100 -> +01:00
  const std::size_t minutes = time.size() - 2;
  // "2026-12-22T17:49:48+0100" has 24 characters, so the colon goes in after 22, between "+01" and
  // "00".
  return time.substr(0, minutes) + ":" + time.substr(minutes);
}

}  // namespace quimbrel
