#include "score_file/in_place.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/resource.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "score_file/file_failures.h"

namespace quimbrel {
namespace {

class OldBytes {
 public:
  OldBytes(FileSystem& fs, int fd) : fs_(fs), fd_(fd) {}

  // Reads what the record will overwrite (less where the file was cut
  // shorter meanwhile); 0, or the errno.
  int read(off_t oldSize) {
    oldSize_ = oldSize;
    const std::size_t wanted =
        oldSize < static_cast<off_t>(kRecordSize) ? static_cast<std::size_t>(oldSize) : kRecordSize;
    return preadAll(fs_, fd_, old_.data(), wanted, oldLength_);
  }

  // Puts back the old bytes of the first `overwritten` and the old length;
  // the failure being reported keeps its errno.
  void putBack(std::size_t overwritten) {
    const int saved = errno;
    std::size_t done = 0;
    pwriteAll(fs_, fd_, old_.data(), std::min(overwritten, oldLength_), done);
    if (oldSize_ < static_cast<off_t>(kRecordSize)) fs_.ftruncate(fd_, oldSize_);
    fs_.fsync(fd_);
    errno = saved;
  }

 private:
  FileSystem& fs_;
  int fd_;
  std::array<uint8_t, kRecordSize> old_{};
  std::size_t oldLength_ = 0;
  off_t oldSize_ = 0;
};

}  // namespace

void writeInPlace(FileSystem& fs, Descriptor file, const ScoreRecord& record) {
  const int fd = file.get();
  struct rlimit limit;
  if (fs.getrlimit(RLIMIT_FSIZE, &limit) != 0)
    fail(otherFailureCode(errno), FileCheck::InPlaceLimit);
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < kRecordSize) {
    fail(io_code::kDiskFull, FileCheck::InPlaceLimit);
  }
  struct stat status;
  if (fs.fstat(fd, &status) != 0) fail(otherFailureCode(errno), FileCheck::InPlaceStat);
  OldBytes old(fs, fd);
  if (const int error = old.read(status.st_size); error != 0) {
    fail(otherFailureCode(error), FileCheck::InPlaceReadOld);
  }
  // Blocks that a sparse or shortened file lacks, or that a copy-on-write
  // file system wants anew; a file system that cannot tell says so.
  if (fs.fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(kRecordSize)) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS) {
    fail(writeFailureCode(errno), FileCheck::InPlaceReserve);
  }

  std::size_t written = 0;
  if (const int error = pwriteAll(fs, fd, &record, kRecordSize, written); error != 0) {
    old.putBack(written);
    fail(writeFailureCode(error), FileCheck::InPlaceWrite);
  }
  if (fs.fsync(fd) != 0) {
    const int error = errno;
    old.putBack(kRecordSize);
    fail(writeFailureCode(error), FileCheck::InPlaceFlush);
  }
  // Cut only once the record is safely in: the bytes behind it cannot be
  // put back, and are not part of the record.
  if (status.st_size > static_cast<off_t>(kRecordSize)) {
    if (fs.ftruncate(fd, static_cast<off_t>(kRecordSize)) != 0) {
      const int error = errno;
      old.putBack(kRecordSize);
      fail(writeFailureCode(error), FileCheck::InPlaceCut);
    }
    if (fs.fsync(fd) != 0) failAfterChange(writeFailureCode(errno), FileCheck::InPlaceFlushCut);
  }
  if (file.close() != 0) failAfterChange(writeFailureCode(errno), FileCheck::InPlaceClose);
}

}  // namespace quimbrel
