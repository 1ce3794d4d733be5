#include "score_file/keep_backup.h"

#include <fcntl.h>

#include <cerrno>
#include <utility>

#include "run_control/io_failure.h"
#include "score_file/descriptor.h"
#include "score_file/file_failures.h"
#include "score_file/file_protection.h"
#include "score_file/temporary_file.h"

namespace quimbrel {
namespace {

// A file system that has no hard links, or none for this file: a copy
// serves instead.
bool noLinksHere(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == EMLINK ||
         error == EXDEV || error == ENOSYS;
}

// The failure's message, for the reason a backup is not kept.
std::string reasonFor(int16_t code) {
  return ioFailureMessage(code);
}

}  // namespace

BackupKeeper::BackupKeeper(FileSystem& fileSystem, const SaveTarget& dataFile,
                           const ScoreRecord& asLoaded, BackupNeed need)
    : fs_(fileSystem), dataFile_(dataFile), asLoaded_(asLoaded), need_(need) {}

void BackupKeeper::notKept(std::string reason) {
  putRoomBack();
  state_ = State::NotKept;
  problem_ = std::move(reason);
  if (need_ == BackupNeed::Required) throw BackupNotKept{problem_};
}

void BackupKeeper::lookAtHistory(FileIdentity loaded, uid_t owner, bool oneName) {
  // A file of one name (or of two, its second the newest backup's) can be
  // no backup behind the first free number: the look stops there.
  for (int number = 1; number <= kBackupCount; ++number) {
    history_[number - 1] = inspectBackup(number, owner, std::nullopt, fs_);
    if (oneName && history_[number - 1].kind == BackupState::Missing) break;
  }
  for (const BackupState& backup : history_) {
    if (backup.kind == BackupState::Missing || identityOf(backup.status) != loaded) continue;
    // A save killed between the link and the rename left the newest
    // backup's name to the loaded file: it is kept already.
    if (backup.number == 1 && !dataFile_.link && S_ISREG(backup.status.st_mode) &&
        backup.status.st_nlink == 2) {
      alreadyLinked_ = true;
      continue;
    }
    return notKept(backup.name + " is the data file itself: " + dataFile_.name + " leads to it");
  }
  if (alreadyLinked_) return;

  // The names that make room: up to the first free number, or all of them.
  if (history_.front().kind == BackupState::Missing) return;
  struct stat directory;
  const bool sticky =
      fs_.lstat(".", &directory) == 0 && (directory.st_mode & S_ISVTX) != 0 && fs_.geteuid() != 0;
  for (const BackupState& backup : history_) {
    if (backup.kind == BackupState::Missing) return;
    if (backup.kind == BackupState::Refused) return notKept(backup.name + " is " + backup.problem);
    // Only its owner, or the directory's, may move it there.
    if (sticky && backup.status.st_uid != fs_.geteuid() && directory.st_uid != fs_.geteuid()) {
      return notKept(backup.name + " is another user's in a directory that keeps it theirs");
    }
  }
}

bool BackupKeeper::makeRoom() {
  if (roomMade_) return true;
  roomMade_ = true;
  std::size_t free = 0;
  while (free < history_.size() && history_[free].kind != BackupState::Missing) ++free;
  if (free == history_.size()) {
    --free;
    if (const int error = renameToTemporaryName(fs_, history_[free].name,
                                                backupName(1, dataFile_.name), oldestAside_);
        error != 0) {
      oldestAside_.clear();
      notKept(reasonFor(openFailureCode(error, /*creating=*/true)));
      return false;
    }
  }
  // Oldest first, each into the name just freed: every record stays under
  // a name of its own at every moment.
  for (std::size_t at = free; at > 0; --at) {
    const std::string& from = history_[at - 1].name;
    const std::string to = backupName(static_cast<int>(at) + 1, dataFile_.name);
    if (fs_.renameNoReplace(from.c_str(), to.c_str()) != 0) {
      notKept(to + " could not be made: " + reasonFor(openFailureCode(errno, /*creating=*/true)));
      return false;
    }
    moved_.push_back({from, to});
  }
  return true;
}

void BackupKeeper::putRoomBack() {
  const int saved = errno;
  for (auto move = moved_.rbegin(); move != moved_.rend(); ++move) {
    fs_.renameNoReplace(move->to.c_str(), move->from.c_str());
  }
  moved_.clear();
  if (!oldestAside_.empty()) {
    fs_.renameNoReplace(oldestAside_.c_str(), history_.back().name.c_str());
    oldestAside_.clear();
  }
  errno = saved;
}

void BackupKeeper::finishRoom() {
  moved_.clear();
  if (!oldestAside_.empty()) fs_.unlink(oldestAside_.c_str());
  oldestAside_.clear();
}

void BackupKeeper::keepLoadedFile(int loadedFd, const struct stat& loaded) {
  if (state_ == State::NotKept) return;
  if (alreadyLinked_) {
    state_ = State::Linked;
    return;
  }
  if (!makeRoom()) return;
  const std::string newest = backupName(1, dataFile_.name);
  if (fs_.link(dataFile_.name.c_str(), newest.c_str()) != 0) {
    const int error = errno;
    if (noLinksHere(error)) return keepCopy(loadedFd, &loaded);
    if (error == EEXIST) return notKept(newest + " was made by someone else meanwhile");
    return notKept(reasonFor(openFailureCode(error, /*creating=*/true)));
  }
  // The name could have been given to another file between the save's
  // look and the link.
  struct stat linked;
  if (fs_.lstat(newest.c_str(), &linked) != 0 || identityOf(linked) != identityOf(loaded)) {
    fs_.unlink(newest.c_str());
    putRoomBack();
    fail(io_code::kFileReplaced, FileCheck::SaveBackupLinkReplaced);
  }
  finishRoom();
  state_ = State::Linked;
}

void BackupKeeper::beforeWritingInPlace(int loadedFd, const struct stat& loaded) {
  if (state_ == State::NotKept || state_ == State::Copied) return;
  const std::string newest = backupName(1, dataFile_.name);
  if (state_ == State::Linked || alreadyLinked_) {
    struct stat now;
    if (fs_.lstat(newest.c_str(), &now) == 0 && identityOf(now) == identityOf(loaded)) {
      fs_.unlink(newest.c_str());
    }
    roomMade_ = true;  // its name is free again
    alreadyLinked_ = false;
    state_ = State::NotYet;
  }
  keepCopy(loadedFd, loadedFd >= 0 ? &loaded : nullptr);
}

void BackupKeeper::keepCopy(int loadedFd, const struct stat* loaded) {
  if (state_ == State::NotKept) return;
  const std::string newest = backupName(1, dataFile_.name);
  // The copy is whole and on the disk before anything else moves.
  Descriptor directory(fs_, fs_.open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  TemporaryFile copy(fs_, newest);
  if (const int error = copy.create(); error != 0) {
    return notKept(reasonFor(openFailureCode(error, /*creating=*/true)));
  }
  if (loaded != nullptr) {
    if (const auto failed = copyProtection(fs_, loadedFd, *loaded, copy.fd())) {
      return notKept(reasonFor(openFailureCode(failed->error, /*creating=*/true)));
    }
  } else {
    const mode_t mask = fs_.umask(0);
    fs_.umask(mask);
    if (fs_.fchmod(copy.fd(), 0666 & ~mask) != 0)
      return notKept(reasonFor(otherFailureCode(errno)));
  }
  std::size_t done = 0;
  if (const int error = pwriteAll(fs_, copy.fd(), &asLoaded_, kRecordSize, done); error != 0) {
    return notKept(reasonFor(writeFailureCode(error)));
  }
  if (loaded != nullptr) {
    if (const int error = keepSetIdBitsAfterWrite(fs_, *loaded, copy.fd()); error != 0) {
      return notKept(reasonFor(otherFailureCode(error)));
    }
  }
  if (fs_.fsync(copy.fd()) != 0) return notKept(reasonFor(writeFailureCode(errno)));
  if (!makeRoom()) return;
  if (const int error = copy.takeFreeName(); error != 0) {
    if (error == EEXIST) return notKept(newest + " was made by someone else meanwhile");
    return notKept(reasonFor(openFailureCode(error, /*creating=*/true)));
  }
  finishRoom();
  // On the disk before the data file is touched.
  if (directory.valid() && fs_.fsync(directory.get()) != 0 && errno != EINVAL) {
    return notKept(reasonFor(otherFailureCode(errno)));
  }
  copy.close();
  state_ = State::Copied;
}

}  // namespace quimbrel
