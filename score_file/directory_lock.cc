#include "score_file/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdio>
#include <sstream>
#include <string>

#include "score_file/file_failures.h"

namespace quimbrel {
namespace {

constexpr int kRetryMilliseconds = 10;

// A file system that keeps no locks, or none on a directory (NFS, CIFS).
bool locksUnsupported(int error) {
  return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL ||
         error == EBADF;
}

// Whether the lock on the directory `directory` describes is held by a
// process of another user than this one, root and the directory's owner: a
// lock that anyone who may read a directory can take, and that keeps no
// run of this program from its work. Where the holder cannot be told
// (/proc unreadable, a process out of sight), it is taken for a run.
bool heldByAnotherUser(FileSystem& fs, const struct stat& directory) {
  Descriptor locks(fs, fs.open("/proc/locks", O_RDONLY | O_CLOEXEC, 0));
  if (!locks.valid()) return false;
  std::string text;
  char buffer[4096];
  constexpr std::size_t kMost = 1 << 20;
  for (ssize_t n; text.size() < kMost && (n = fs.read(locks.get(), buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF": the holder's
  // process and the file, by device and inode.
  char file[64];
  std::snprintf(file, sizeof file, "%02x:%02x:%lu", major(directory.st_dev),
                minor(directory.st_dev), static_cast<unsigned long>(directory.st_ino));
  bool another = false;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string number, kind, advisory, access, pid, lockedFile;
    words >> number >> kind >> advisory >> access >> pid >> lockedFile;
    if (kind != "FLOCK" || lockedFile != file) continue;  // "->": one waiting
    struct stat process;
    if (fs.lstat(("/proc/" + pid).c_str(), &process) != 0) return false;
    const uid_t holder = process.st_uid;
    if (holder == fs.geteuid() || holder == 0 || holder == directory.st_uid) return false;
    another = true;
  }
  return another;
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
    if (locksUnsupported(errno)) return;
    if (errno != EWOULDBLOCK) fail(otherFailureCode(errno), FileCheck::DirectoryLock);
    if (waited >= kLockWaitMilliseconds) {
      struct stat directory;
      if (fs.fstat(directory_.get(), &directory) == 0 && heldByAnotherUser(fs, directory)) return;
      fail(io_code::kDirectoryBusy, FileCheck::DirectoryBusy);
    }
    fs.pause(kRetryMilliseconds);
    waited += kRetryMilliseconds;
  }
}

}  // namespace quimbrel
