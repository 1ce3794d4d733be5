/*
 * Finds out what stands under each backup name and words the results for people and for JSON.
 * inspectHistory looks at the data file once, then hands its owner and identity to inspectBackup
 * for each number, so that every name is judged against the same file. The outcome is a
 * BackupState whose kind and problem tell callers what they may do with it. Nothing here changes a
 * file; the remaining functions only build names, sentences and times.
 */
#include "score_file/backup_history.h"

#include <fcntl.h>
#include <pwd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "run_control/io_failure.h"
#include "score_file/descriptor.h"
#include "score_file/file_failures.h"
#include "score_file/score_record.h"

namespace quimbrel {
namespace {

// Gives "?" where the time cannot be converted, and an empty string where the result would not fit
// in `text`, since strftime then returns 0.
std::string localTime(const struct stat& status, const char* format) {
  struct tm local;
  const time_t seconds = status.st_mtim.tv_sec;
  if (::localtime_r(&seconds, &local) == nullptr) return "?";
  char text[64];
  const std::size_t n = std::strftime(text, sizeof text, format, &local);
  return std::string(text, n);
}

}  // namespace

std::string backupName(int number, std::string_view dataName) {
  if (number == 1) return std::string(dataName) + "~";
  return std::string(dataName) + ".~" + std::to_string(number) + "~";
}

BackupState inspectBackup(int number, std::optional<uid_t> dataOwner,
                          std::optional<FileIdentity> dataFile, FileSystem& fs) {
  BackupState state;
  state.number = number;
  state.name = backupName(number);
  if (fs.lstat(state.name.c_str(), &state.status) != 0) {
    // A free name is no problem: the state keeps its initial kind, Missing.
    if (errno == ENOENT) return state;
    state.kind = BackupState::Refused;
    state.problem = std::string("cannot be looked at: ") + std::strerror(errno);
    return state;
  }
  // Refused until shown otherwise: the branches below set only the reason, and just the last two
  // change the kind.
  state.kind = BackupState::Refused;
  const mode_t type = state.status.st_mode & S_IFMT;
  const uid_t owner = state.status.st_uid;
  // Tested before type and owner, because a second name of the data file would otherwise pass as a
  // regular file of the right owner.
  if (dataFile && *dataFile == identityOf(state.status)) {
    state.problem = std::string("the data file itself: ") + kScoreFileName + " leads to it";
  } else if (type == S_IFLNK) {
    state.problem = "a symbolic link, not a file";
  } else if (type == S_IFDIR) {
    state.problem = "a directory, not a file";
  } else if (type != S_IFREG) {
    state.problem = "a FIFO, a device or a socket, not a file";
  } else if (owner != fs.geteuid() && (!dataOwner || owner != *dataOwner)) {
    // Planted by someone else, it would choose the lists taken back.
    state.problem = "a file of another user's";
  } else if (state.status.st_nlink > 1 && owner == 0) {
    state.problem = "a file with other names";
  } else if (state.status.st_size < static_cast<off_t>(kRecordSize)) {
    state.kind = BackupState::Short;
    state.problem = std::to_string(state.status.st_size) + " bytes long, less than a record";
  } else {
    state.kind = BackupState::Usable;
  }
  return state;
}

DataFileAndOwner lookAtDataFile(FileSystem& fs, const std::string& name) {
  DataFileAndOwner now;
  struct stat status;
  if (fs.lstat(name.c_str(), &status) != 0) return now;
  // lstat described the link, so fstat overwrites `status` with its target's. O_NONBLOCK keeps a
  // FIFO there from holding up the open. A dangling link leaves both fields empty.
  if (S_ISLNK(status.st_mode)) {
    // The file behind the link, where there is one.
    Descriptor file(fs, fs.open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0));
    if (!file.valid() || fs.fstat(file.get(), &status) != 0) return now;
  }
  now.owner = status.st_uid;
  now.file = identityOf(status);
  return now;
}

std::vector<BackupState> inspectHistory(FileSystem& fs) {
  const DataFileAndOwner data = lookAtDataFile(fs);
  std::vector<BackupState> history;
  for (int number = 1; number <= kBackupCount; ++number) {
    history.push_back(inspectBackup(number, data.owner, data.file, fs));
  }
  return history;
}

std::string BackupProblem::text(std::string_view directory) const {
  if (name.empty()) return problem;
  return std::string(directory) + name + " " + problem;
}

std::string userName(uid_t user) {
  struct passwd entry;
  struct passwd* found = nullptr;
  char buffer[1024];
  // An unknown user also returns 0, but with `found` null. The name lies in `buffer`, so it is
  // copied out before returning.
  if (::getpwuid_r(user, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
    return found->pw_name;
  }
  return "user " + std::to_string(user);
}

std::string noBackupNotice(std::string_view shownFile, std::string_view shownBackup,
                           std::string_view reason) {
  return "quimbrel-clean: " + std::string(shownFile) + ": no backup was made in " +
         std::string(shownBackup) + ": " + std::string(reason);
}

std::string backupTimeText(const struct stat& status) {
  return localTime(status, "%Y-%m-%d %H:%M:%S %z");
}

std::string backupTimeRfc3339(const struct stat& status) {
  const std::string time = localTime(status, "%Y-%m-%dT%H:%M:%S%z");
  // Lets the "?" of a failed conversion through unchanged.
  if (time.size() < 5) return time;
  // +0100 -> +01:00
  const std::size_t minutes = time.size() - 2;
  return time.substr(0, minutes) + ":" + time.substr(minutes);
}

}  // namespace quimbrel
