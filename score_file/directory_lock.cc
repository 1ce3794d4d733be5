#include "score_file/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "score_file/file_failures.h"

namespace quimbrel {
namespace {

constexpr int kRetryMilliseconds = 10;

// A file system that keeps no locks, or none on a directory (NFS, CIFS).
bool noLocksHere(int error) {
  return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL ||
         error == EBADF;
}

}  // namespace

DirectoryLock::DirectoryLock(FileSystem& fs)
    : directory_(fs, fs.open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0)) {
  if (!directory_.valid()) {
    if (errno == EACCES || errno == EPERM) return;
    fail(openFailureCode(errno, /*creating=*/true), FileCheck::DirectoryOpen);
  }
  for (int waited = 0;;) {
    if (fs.flock(directory_.get(), LOCK_EX | LOCK_NB) == 0) {
      held_ = true;
      return;
    }
    if (errno == EINTR) continue;
    if (noLocksHere(errno)) return;
    if (errno != EWOULDBLOCK) fail(otherFailureCode(errno), FileCheck::DirectoryLock);
    if (waited >= kLockWaitMilliseconds) fail(io_code::kDirectoryBusy, FileCheck::DirectoryBusy);
    fs.pause(kRetryMilliseconds);
    waited += kRetryMilliseconds;
  }
}

}  // namespace quimbrel
