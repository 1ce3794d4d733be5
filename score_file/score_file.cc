#include "score_file/score_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "run_control/io_failure.h"

namespace quimbrel {
namespace {

// The checks of this file, each with its own failure location.
enum Check : uint16_t {
  kLoadOpen = 1,
  kLoadRead,
  kLoadClose,
  kSaveInspect,
  kSaveOpenExisting,
  kSaveStatExisting,
  kSaveCreateTemporary,
  kSaveKeepPermissions,
  kSaveWriteTemporary,
  kSaveFlushTemporary,
  kSaveCloseTemporary,
  kSaveRename,
  kSaveOpenDirectory,
  kSaveFlushDirectory,
  kSaveOpenInPlace,
  kSaveWriteInPlace,
  kSaveCutInPlace,
  kSaveFlushInPlace,
  kSaveCloseInPlace,
  kLoadReadError,
  kSaveNameIsDirectory,
  kSaveCreateTemporaryForNewFile,
  kSaveKeepGroup,
};

[[noreturn]] void fail(int16_t code, Check check) {
  throw IoFailure(code, failureLocation(ProgramPart::ScoreFile, check));
}

int16_t otherFailureCode(int error) {
  return static_cast<int16_t>(io_code::kOtherErrnoBase + error);
}

// Codes for opening or creating a file. ENOENT means a missing file when an
// existing file is opened, and a missing directory when one is created.
int16_t openFailureCode(int error, bool creating) {
  switch (error) {
    case ENOENT:
      return creating ? io_code::kInvalidFilename : io_code::kFileNotFound;
    case ENOTDIR:
      return io_code::kInvalidFilename;
    case EMFILE:
    case ENFILE:
      return io_code::kTooManyOpenFiles;
    case ENOSPC:  // no room for another file's entry or inode
    case EDQUOT:
      return io_code::kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return io_code::kAccessDenied;
    default:
      return otherFailureCode(error);
  }
}

// Codes for writing and flushing: whatever says the record does not fit.
int16_t writeFailureCode(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return io_code::kDiskFull;
    default:
      return otherFailureCode(error);
  }
}

const uint8_t* recordBytes(const ScoreRecord& record) {
  return reinterpret_cast<const uint8_t*>(&record);
}

// Writes all of the record; on failure returns the errno (ENOSPC for a
// write that makes no progress).
int writeRecord(FileSystem& fs, int fd, const ScoreRecord& record) {
  const uint8_t* bytes = recordBytes(record);
  std::size_t done = 0;
  while (done < kRecordSize) {
    const ssize_t n = fs.write(fd, bytes + done, kRecordSize - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Closes a descriptor whose failure no longer matters: the step that
// failed is reported, not the clean-up after it.
void closeQuietly(FileSystem& fs, int fd) {
  const int saved = errno;
  fs.close(fd);
  errno = saved;
}

struct TemporaryFile {
  std::string name;
  int fd = -1;
  int directory = -1;  // for flushing the rename; -1 where it cannot be read
};

// Creates a new file beside the data file, exclusively, under a name that
// cannot be guessed in advance, into `temporary`. The mode 0666 gives it
// the umask's default permissions. On failure leaves fd -1 with the cause
// in errno.
void createTemporaryFile(FileSystem& fs, TemporaryFile& temporary) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    uint8_t random[12];
    if (fs.getrandom(random, sizeof random) != static_cast<ssize_t>(sizeof random)) {
      if (errno == EINTR) continue;
      return;
    }
    temporary.name = std::string(".") + kScoreFileName + ".";
    for (uint8_t byte : random) temporary.name += kLetters[byte % (sizeof kLetters - 1)];
    temporary.fd = fs.open(temporary.name.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0666);
    if (temporary.fd >= 0 || errno != EEXIST) return;
  }
}

// Gives up a save before any temporary file exists.
[[noreturn]] void failBeforeTemporary(FileSystem& fs, const TemporaryFile& temporary, int fd,
                                      int16_t code, Check check) {
  if (fd >= 0) closeQuietly(fs, fd);
  if (temporary.directory >= 0) closeQuietly(fs, temporary.directory);
  fail(code, check);
}

// Removes the temporary file after a failure; its own failure is not
// reported over the one that caused it.
[[noreturn]] void failAndRemove(FileSystem& fs, const TemporaryFile& temporary, int16_t code,
                                Check check) {
  if (temporary.fd >= 0) closeQuietly(fs, temporary.fd);
  if (temporary.directory >= 0) closeQuietly(fs, temporary.directory);
  fs.unlink(temporary.name.c_str());
  fail(code, check);
}

// Opens the directory whose entry the rename will change, before anything
// is made, so that a failure here leaves everything as it was. A directory
// that may be written but not read cannot be flushed: -1, and the rename
// is as durable as the system makes it.
int openDirectory(FileSystem& fs, int existingFd, Check check) {
  const int directory = fs.open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (directory >= 0 || errno == EACCES || errno == EPERM) return directory;
  const int error = errno;
  if (existingFd >= 0) closeQuietly(fs, existingFd);
  fail(openFailureCode(error, /*creating=*/true), check);
}

// Writes the record into an existing file through `fd`, for the setups in
// which replacing the file would change what it is: the whole record, cut
// to its length, flushed. Consumes `fd`.
void writeInPlace(FileSystem& fs, int fd, const ScoreRecord& record, bool regularFile) {
  if (const int error = writeRecord(fs, fd, record); error != 0) {
    closeQuietly(fs, fd);
    fail(writeFailureCode(error), kSaveWriteInPlace);
  }
  // Devices and pipes cannot be cut or flushed; a regular file must be.
  if (fs.ftruncate(fd, static_cast<off_t>(kRecordSize)) != 0 && regularFile) {
    const int error = errno;
    closeQuietly(fs, fd);
    fail(writeFailureCode(error), kSaveCutInPlace);
  }
  if (fs.fsync(fd) != 0 && (regularFile || errno != EINVAL)) {
    const int error = errno;
    closeQuietly(fs, fd);
    fail(writeFailureCode(error), kSaveFlushInPlace);
  }
  if (fs.close(fd) != 0) fail(writeFailureCode(errno), kSaveCloseInPlace);
}

// Writes, flushes and renames the temporary file into place, then flushes
// the directory so that the rename itself survives a loss of power.
void saveThroughTemporary(FileSystem& fs, TemporaryFile& temporary, const ScoreRecord& record) {
  if (const int error = writeRecord(fs, temporary.fd, record); error != 0) {
    failAndRemove(fs, temporary, writeFailureCode(error), kSaveWriteTemporary);
  }
  if (fs.fsync(temporary.fd) != 0) {
    failAndRemove(fs, temporary, writeFailureCode(errno), kSaveFlushTemporary);
  }
  const int fd = temporary.fd;
  temporary.fd = -1;
  if (fs.close(fd) != 0) failAndRemove(fs, temporary, writeFailureCode(errno), kSaveCloseTemporary);
  if (fs.rename(temporary.name.c_str(), kScoreFileName) != 0) {
    failAndRemove(fs, temporary, openFailureCode(errno, /*creating=*/true), kSaveRename);
  }
  if (temporary.directory < 0) return;
  // Some file systems cannot flush a directory (EINVAL); theirs is durable.
  if (fs.fsync(temporary.directory) != 0 && errno != EINVAL) {
    const int error = errno;
    closeQuietly(fs, temporary.directory);
    fail(otherFailureCode(error), kSaveFlushDirectory);
  }
  closeQuietly(fs, temporary.directory);  // read-only: nothing can be lost
}

}  // namespace

ScoreRecord loadScoreFile(FileSystem& fs, LoadAccess access) {
  // Read-only, a FIFO would block the open until some writer came.
  const int mode = access == LoadAccess::ReadWrite ? O_RDWR : O_RDONLY | O_NONBLOCK;
  const int fd = fs.open(kScoreFileName, mode | O_CLOEXEC | O_NOCTTY, 0);
  if (fd < 0) fail(openFailureCode(errno, /*creating=*/false), kLoadOpen);

  ScoreRecord record;
  auto* bytes = reinterpret_cast<uint8_t*>(&record);
  std::size_t done = 0;
  while (done < kRecordSize) {
    const ssize_t n = fs.read(fd, bytes + done, kRecordSize - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      closeQuietly(fs, fd);
      // A directory opens for reading only; the read-write open refuses it.
      if (error == EISDIR) fail(io_code::kAccessDenied, kLoadOpen);
      fail(otherFailureCode(error), kLoadReadError);
    }
    if (n == 0) {
      closeQuietly(fs, fd);
      fail(io_code::kReadBeyondEnd, kLoadRead);
    }
    done += static_cast<std::size_t>(n);
  }
  if (fs.close(fd) != 0) fail(otherFailureCode(errno), kLoadClose);
  return record;
}

void saveScoreFile(const ScoreRecord& record, FileSystem& fs) {
  struct stat existing;
  bool exists = true;
  if (fs.lstat(kScoreFileName, &existing) != 0) {
    if (errno != ENOENT) fail(openFailureCode(errno, /*creating=*/true), kSaveInspect);
    exists = false;
  }

  if (exists && S_ISDIR(existing.st_mode)) fail(io_code::kAccessDenied, kSaveNameIsDirectory);

  if (exists && S_ISLNK(existing.st_mode)) {
    // Through the link, as the game would; a dangling link gets its target.
    const int fd = fs.open(kScoreFileName, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) fail(openFailureCode(errno, /*creating=*/true), kSaveOpenInPlace);
    struct stat target;
    const bool regular = fs.fstat(fd, &target) != 0 || S_ISREG(target.st_mode);
    writeInPlace(fs, fd, record, regular);
    return;
  }

  // Opening for writing refuses a read-only file or file system exactly as
  // recreating the file would, and keeps a way to write in place. A file
  // that vanished since the look is made anew.
  const int fd = exists ? fs.open(kScoreFileName, O_WRONLY | O_CLOEXEC | O_NOCTTY, 0) : -1;
  if (exists && fd < 0) {
    if (errno != ENOENT) fail(openFailureCode(errno, /*creating=*/true), kSaveOpenExisting);
    exists = false;
  }

  if (!exists) {
    TemporaryFile temporary;
    temporary.directory = openDirectory(fs, -1, kSaveOpenDirectory);
    createTemporaryFile(fs, temporary);
    if (temporary.fd < 0) {
      failBeforeTemporary(fs, temporary, -1, openFailureCode(errno, /*creating=*/true),
                          kSaveCreateTemporaryForNewFile);
    }
    saveThroughTemporary(fs, temporary, record);
    return;
  }

  if (fs.fstat(fd, &existing) != 0) {
    const int error = errno;
    closeQuietly(fs, fd);
    fail(otherFailureCode(error), kSaveStatExisting);
  }
  const bool regular = S_ISREG(existing.st_mode);
  if (!regular || existing.st_nlink > 1 || existing.st_uid != ::geteuid()) {
    writeInPlace(fs, fd, record, regular);
    return;
  }

  TemporaryFile temporary;
  temporary.directory = openDirectory(fs, fd, kSaveOpenDirectory);
  createTemporaryFile(fs, temporary);
  if (temporary.fd < 0) {
    const int error = errno;
    if (error != EACCES && error != EPERM) {
      failBeforeTemporary(fs, temporary, fd, openFailureCode(error, /*creating=*/true),
                          kSaveCreateTemporary);
    }
    // The directory takes no new file, but the file itself may be written.
    if (temporary.directory >= 0) closeQuietly(fs, temporary.directory);
    writeInPlace(fs, fd, record, regular);
    return;
  }
  if (fs.fchmod(temporary.fd, existing.st_mode & 07777) != 0) {
    const int error = errno;
    closeQuietly(fs, fd);
    failAndRemove(fs, temporary, otherFailureCode(error), kSaveKeepPermissions);
  }
  // Other players of the game may reach the file through its group alone.
  if (fs.fchown(temporary.fd, static_cast<uid_t>(-1), existing.st_gid) != 0) {
    const int error = errno;
    if (error != EPERM) {
      closeQuietly(fs, fd);
      failAndRemove(fs, temporary, otherFailureCode(error), kSaveKeepGroup);
    }
    // Not a member of the file's group: only writing in place keeps it.
    closeQuietly(fs, temporary.fd);
    if (temporary.directory >= 0) closeQuietly(fs, temporary.directory);
    fs.unlink(temporary.name.c_str());
    writeInPlace(fs, fd, record, regular);
    return;
  }
  closeQuietly(fs, fd);  // nothing was written through it
  saveThroughTemporary(fs, temporary, record);
}

}  // namespace quimbrel
