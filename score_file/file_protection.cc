#include "score_file/file_protection.h"

#include <linux/fs.h>

#include <cerrno>

namespace quimbrel {
namespace {

// A file system without inode flags.
bool inodeFlagsUnsupported(int error) {
  return error == ENOTTY || error == ENOTSUP || error == EOPNOTSUPP || error == EINVAL ||
         error == ENOSYS;
}

constexpr int kCopiedFlags = FS_FL_USER_MODIFIABLE & ~(FS_IMMUTABLE_FL | FS_APPEND_FL);

// The permission bits for a new file of `owner`'s that takes the place of
// the file `fromStatus` describes: the old file's, less the set-id bits
// where `owner` is someone else (the new file would run as `owner`).
mode_t permissionsFor(const struct stat& fromStatus, uid_t owner) {
  mode_t mode = fromStatus.st_mode & 07777;
  if (owner != fromStatus.st_uid) mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
  return mode;
}

}  // namespace

int keepSetIdBitsAfterWrite(FileSystem& fs, const struct stat& fromStatus, int to) {
  if ((fromStatus.st_mode & (S_ISUID | S_ISGID)) == 0) return 0;
  struct stat now;
  if (fs.fstat(to, &now) != 0) return errno;
  const mode_t wanted = permissionsFor(fromStatus, now.st_uid);
  if ((now.st_mode & 07777) == wanted || fs.fchmod(to, wanted) == 0) return 0;
  return errno;
}

std::optional<NewFileFailure> copyProtection(FileSystem& fs, int from,
                                             const struct stat& fromStatus, int to) {
  struct stat toStatus;
  if (fs.fstat(to, &toStatus) != 0) return NewFileFailure{NewFileStep::KeepGroup, errno};
  // Root making a file in the place of another user's gives it to that
  // user: nothing of root's is left in a pupil's directory.
  if (toStatus.st_uid != fromStatus.st_uid && fs.geteuid() == 0) {
    if (fs.fchown(to, fromStatus.st_uid, fromStatus.st_gid) != 0) {
      return NewFileFailure{NewFileStep::KeepGroup, errno};
    }
    toStatus.st_uid = fromStatus.st_uid;
    toStatus.st_gid = fromStatus.st_gid;
  }
  // Other players of the game may reach the file through its group alone.
  if (toStatus.st_gid != fromStatus.st_gid &&
      fs.fchown(to, static_cast<uid_t>(-1), fromStatus.st_gid) != 0) {
    return NewFileFailure{NewFileStep::KeepGroup, errno};
  }
  // The access control list first, in place of any the directory handed
  // down: widening the mode before would open such a list's entries to
  // the file while it is being made. Then the mode, for the set-id and
  // sticky bits that the list does not carry; the same bits again
  // otherwise. A file made by another user than the old one's owner (root
  // making a backup, say) gets no set-id bit: it would run as its maker.
  const mode_t mode = permissionsFor(fromStatus, toStatus.st_uid);
  if (fs.copyPermissions(from, to) != 0 || fs.fchmod(to, mode) != 0) {
    return NewFileFailure{NewFileStep::KeepPermissions, errno};
  }
  if (fs.copyAttributes(from, to) != 0) return NewFileFailure{NewFileStep::KeepAttributes, errno};

  int fromFlags = 0;
  if (fs.getInodeFlags(from, fromFlags) != 0) {
    if (inodeFlagsUnsupported(errno)) return std::nullopt;
    return NewFileFailure{NewFileStep::KeepFlags, errno};
  }
  int toFlags = 0;
  if (fs.getInodeFlags(to, toFlags) != 0) return NewFileFailure{NewFileStep::KeepFlags, errno};
  const int wanted = (toFlags & ~kCopiedFlags) | (fromFlags & kCopiedFlags);
  if (wanted != toFlags && fs.setInodeFlags(to, wanted) != 0) {
    return NewFileFailure{NewFileStep::KeepFlags, errno};
  }
  return std::nullopt;
}

}  // namespace quimbrel
