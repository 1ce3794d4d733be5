#include "score_file/file_guards.h"

#include <linux/fs.h>

#include <cerrno>

namespace quimbrel {
namespace {

// A file system without inode flags.
bool noFlagsHere(int error) {
  return error == ENOTTY || error == ENOTSUP || error == EOPNOTSUPP || error == EINVAL ||
         error == ENOSYS;
}

constexpr int kCopiedFlags = FS_FL_USER_MODIFIABLE & ~(FS_IMMUTABLE_FL | FS_APPEND_FL);

}  // namespace

std::optional<GuardFailure> copyGuards(FileSystem& fs, int from, const struct stat& fromStatus,
                                       int to) {
  struct stat toStatus;
  if (fs.fstat(to, &toStatus) != 0) return GuardFailure{TemporaryStep::KeepGroup, errno};
  // Other players of the game may reach the file through its group alone.
  if (toStatus.st_gid != fromStatus.st_gid &&
      fs.fchown(to, static_cast<uid_t>(-1), fromStatus.st_gid) != 0) {
    return GuardFailure{TemporaryStep::KeepGroup, errno};
  }
  // The mode first, for the set-id and sticky bits that an access control
  // list does not carry; then the list, whose mask is the group's bits.
  if (fs.fchmod(to, fromStatus.st_mode & 07777) != 0 || fs.copyPermissions(from, to) != 0) {
    return GuardFailure{TemporaryStep::KeepPermissions, errno};
  }
  if (fs.copyAttributes(from, to) != 0) return GuardFailure{TemporaryStep::KeepAttributes, errno};

  int fromFlags = 0;
  if (fs.getInodeFlags(from, fromFlags) != 0) {
    if (noFlagsHere(errno)) return std::nullopt;
    return GuardFailure{TemporaryStep::KeepFlags, errno};
  }
  int toFlags = 0;
  if (fs.getInodeFlags(to, toFlags) != 0) return GuardFailure{TemporaryStep::KeepFlags, errno};
  const int wanted = (toFlags & ~kCopiedFlags) | (fromFlags & kCopiedFlags);
  if (wanted != toFlags && fs.setInodeFlags(to, wanted) != 0) {
    return GuardFailure{TemporaryStep::KeepFlags, errno};
  }
  return std::nullopt;
}

}  // namespace quimbrel
