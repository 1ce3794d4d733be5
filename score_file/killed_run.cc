#include "score_file/killed_run.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "score_file/backup_history.h"
#include "score_file/descriptor.h"
#include "score_file/name_changes.h"
#include "score_file/score_record.h"
#include "score_file/temporary_file.h"

namespace quimbrel {
namespace {

// Which name a temporary file was made or set aside for: 0 the data
// file's, 1 to kBackupCount a backup's, -1 none of them.
int madeFor(const std::string& name) {
  if (isTemporaryFileName(name, kScoreFileName)) return 0;
  for (int number = 1; number <= kBackupCount; ++number) {
    if (isTemporaryFileName(name, backupName(number))) return number;
  }
  return -1;
}

// The record under `name`: its first 2231 bytes, or all of a shorter file;
// a link is followed only where `follow`. Nothing where it cannot be read.
std::optional<std::string> recordUnder(FileSystem& fs, const std::string& name, bool follow) {
  const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (follow ? 0 : O_NOFOLLOW);
  Descriptor file(fs, fs.open(name.c_str(), flags, 0));
  struct stat status;
  if (!file.valid() || fs.fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return std::nullopt;
  }
  std::string record(kRecordSize, '\0');
  std::size_t done = 0;
  if (preadAll(fs, file.get(), record.data(), kRecordSize, done) != 0) return std::nullopt;
  record.resize(done);
  return record;
}

class Cleanup {
 public:
  explicit Cleanup(FileSystem& fs) : fs_(fs), user_(fs.geteuid()) {}

  // A regular file this run may move or remove.
  bool ours(const std::string& name) {
    struct stat status;
    if (fs_.lstat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    if (status.st_uid == user_) return true;
    if (user_ != 0) return false;
    if (!dataOwner_) dataOwner_ = lookAtDataFile(fs_).owner.value_or(0);
    return status.st_uid == *dataOwner_;
  }

  bool exists(const std::string& name) {
    struct stat status;
    return fs_.lstat(name.c_str(), &status) == 0;
  }

  void run() {
    std::vector<std::string> names;
    if (fs_.listDirectory(".", names) != 0) return;
    std::vector<std::pair<std::string, int>> held;  // the file, its backup's number
    for (const std::string& name : names) {
      const int number = madeFor(name);
      if (number < 0 || !ours(name)) continue;
      if (number == 0) {
        // Where the data file is gone, a new file may hold the only copy of
        // the record it had: new files stay until there is one again.
        if (exists(kScoreFileName)) fs_.unlink(name.c_str());
      } else {
        held.emplace_back(name, number);
      }
    }
    bool killed = !held.empty();
    if (newestIsASecondNameOfTheDataFile()) {
      fs_.unlink(backupName(1).c_str());
      killed = true;
    }
    if (!killed) return;

    const std::optional<std::string> data = recordUnder(fs_, kScoreFileName, /*follow=*/true);
    std::array<std::optional<std::string>, kBackupCount> backups;
    for (int number = 1; number <= kBackupCount; ++number) {
      backups[number - 1] = recordUnder(fs_, backupName(number), /*follow=*/false);
    }
    const auto heldElsewhere = [&](const std::string& record) {
      return record == data || std::find(backups.begin(), backups.end(), record) != backups.end();
    };
    std::vector<std::pair<std::string, int>> waiting;
    std::vector<std::string> waitingRecords;
    for (const auto& [name, number] : held) {
      const std::optional<std::string> record = recordUnder(fs_, name, /*follow=*/false);
      if (!record) continue;  // cannot be read: left as it is
      if (heldElsewhere(*record) || std::find(waitingRecords.begin(), waitingRecords.end(),
                                              *record) != waitingRecords.end()) {
        fs_.unlink(name.c_str());
        continue;
      }
      waiting.emplace_back(name, number);
      waitingRecords.push_back(*record);
    }
    if (!waiting.empty() && data) {
      for (int number = 1; number <= kBackupCount; ++number) {
        const std::string name = backupName(number);
        if (backups[number - 1] == data && ours(name)) fs_.unlink(name.c_str());
      }
    }
    // Each back to its own number where it is free; then the gaps close
    // behind them.
    std::vector<std::string> oldest;
    for (const auto& [name, number] : waiting) {
      if (moveToFreeName(fs_, name, backupName(number)) != 0 && number == kBackupCount) {
        oldest.push_back(name);
      }
    }
    closeGaps();
    // The set-aside oldest: behind the others, or gone with its run's change.
    for (const std::string& name : oldest) {
      if (const std::optional<int> free = firstFree()) {
        moveToFreeName(fs_, name, backupName(*free));
      } else {
        fs_.unlink(name.c_str());
      }
    }
  }

 private:
  bool newestIsASecondNameOfTheDataFile() {
    struct stat data, newest;
    return fs_.lstat(backupName(1).c_str(), &newest) == 0 && S_ISREG(newest.st_mode) &&
           newest.st_nlink > 1 && fs_.lstat(kScoreFileName, &data) == 0 && S_ISREG(data.st_mode) &&
           identityOf(data) == identityOf(newest) && ours(backupName(1));
  }

  std::optional<int> firstFree() {
    for (int number = 1; number <= kBackupCount; ++number) {
      if (!exists(backupName(number))) return number;
    }
    return std::nullopt;
  }

  // Every backup from `number` on is one this run may move.
  bool allOursFrom(int number) {
    for (; number <= kBackupCount; ++number) {
      if (exists(backupName(number)) && !ours(backupName(number))) return false;
    }
    return true;
  }

  // Each backup behind a free number moves down into it, in order, so that
  // the numbers run from 1 without a gap.
  void closeGaps() {
    const std::optional<int> free = firstFree();
    if (!free || !allOursFrom(*free)) return;
    int to = *free;
    for (int from = to + 1; from <= kBackupCount; ++from) {
      if (!exists(backupName(from))) continue;
      if (moveToFreeName(fs_, backupName(from), backupName(to)) != 0) return;
      ++to;
    }
  }

  FileSystem& fs_;
  uid_t user_;
  std::optional<uid_t> dataOwner_;  // looked up once it is needed
};

}  // namespace

void putRightWhatKilledRunsLeft(FileSystem& fs) {
  const int saved = errno;
  Cleanup(fs).run();
  errno = saved;
}

}  // namespace quimbrel
