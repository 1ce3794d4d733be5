#include "score_file/file_failures.h"

#include <cerrno>

namespace quimbrel {

void fail(int16_t code, FileCheck check) {
  throw IoFailure(code, locationOf(check));
}

void failAfterChange(int16_t code, FileCheck check) {
  throw IoFailure(code, locationOf(check), FileChange::Made);
}

int16_t otherFailureCode(int error) {
  return static_cast<int16_t>(io_code::kOtherErrnoBase + error);
}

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

}  // namespace quimbrel
