#include "score_file/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdio>
#include <sstream>
#include <string>

#include "score_file/data_file_name.h"
#include "score_file/file_failures.h"

namespace quimbrel {
namespace {

constexpr int kRetryMilliseconds = 10;

// A file system that keeps no locks, or none on a directory (NFS, CIFS).
bool locksUnsupported(int error) {
  return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL ||
         error == EBADF;
}

// Whether the lock on the file `file` describes (a directory, or the data
// file) is held by a process of another user than this one, root and the
// file's owner: a lock that anyone who may read the file can take, and
// that keeps no run of this program from its work. Where the holder cannot
// be told (/proc unreadable, a process out of sight), it is taken for a
// run.
bool heldByAnotherUser(FileSystem& fs, const struct stat& file) {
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
  char locked[64];
  std::snprintf(locked, sizeof locked, "%02x:%02x:%lu", major(file.st_dev), minor(file.st_dev),
                static_cast<unsigned long>(file.st_ino));
  bool another = false;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string number, kind, advisory, access, pid, lockedFile;
    words >> number >> kind >> advisory >> access >> pid >> lockedFile;
    if (kind != "FLOCK" || lockedFile != locked) continue;  // "->": one waiting
    struct stat process;
    if (fs.lstat(("/proc/" + pid).c_str(), &process) != 0) return false;
    const uid_t holder = process.st_uid;
    if (holder == fs.geteuid() || holder == 0 || holder == file.st_uid) return false;
    another = true;
  }
  return another;
}

// Takes the exclusive lock on `fd`, waiting while another run holds it
// until `waited` (the milliseconds waited so far) reaches
// kLockWaitMilliseconds. False where it gives no lock: a file system
// without locks, or a holder of another user's. Raises 153 at `busy` where
// another run holds it longer, 1000 + errno at `failed`.
bool lockWaiting(FileSystem& fs, int fd, FileCheck failed, FileCheck busy, int& waited) {
  for (;;) {
    if (fs.flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (locksUnsupported(errno)) return false;
    if (errno != EWOULDBLOCK) fail(otherFailureCode(errno), failed);
    if (waited >= kLockWaitMilliseconds) {
      struct stat file;
      if (fs.fstat(fd, &file) == 0 && heldByAnotherUser(fs, file)) return false;
      fail(io_code::kDirectoryBusy, busy);
    }
    fs.pause(kRetryMilliseconds);
    waited += kRetryMilliseconds;
  }
}

// The regular file that the data file's name leads to, open for reading,
// with its status in `opened`; nothing where there is none.
Descriptor openDataFile(FileSystem& fs, struct stat& opened) {
  struct stat named;
  if (fs.lstat(kScoreFileName, &named) != 0) return {};
  if (!S_ISLNK(named.st_mode) && !S_ISREG(named.st_mode)) return {};
  Descriptor file(fs, fs.open(kScoreFileName, O_RDONLY | kOpenFlags, 0));
  if (!file.valid() || fs.fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return {};
  return file;
}

// The data file, locked as DirectoryLock says: anew where the name leads
// to another file once the lock is held.
Descriptor lockDataFile(FileSystem& fs) {
  for (int waited = 0;;) {
    struct stat locked;
    Descriptor file = openDataFile(fs, locked);
    if (!file.valid() ||
        !lockWaiting(fs, file.get(), FileCheck::DataFileLock, FileCheck::DataFileBusy, waited)) {
      return {};
    }
    struct stat named;
    if (fs.stat(kScoreFileName, &named) != 0) return {};
    if (named.st_dev == locked.st_dev && named.st_ino == locked.st_ino) return file;
    if (waited >= kLockWaitMilliseconds) fail(io_code::kDirectoryBusy, FileCheck::DataFileBusy);
    fs.pause(kRetryMilliseconds);
    waited += kRetryMilliseconds;
  }
}

}  // namespace

DirectoryLock::DirectoryLock(FileSystem& fs)
    : directory_(fs, fs.open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0)) {
  if (directory_.valid()) {
    int waited = 0;
    held_ = lockWaiting(fs, directory_.get(), FileCheck::DirectoryLock, FileCheck::DirectoryBusy,
                        waited);
  } else if (errno != EACCES && errno != EPERM) {
    fail(openFailureCode(errno, /*creating=*/true), FileCheck::DirectoryOpen);
  }
  dataFile_ = lockDataFile(fs);
}

}  // namespace quimbrel
