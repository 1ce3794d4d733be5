// A file's protection: its owner and group, mode, access control list,
// extended attributes and inode flags, all that decides who may read or
// change it. A new file that replaces the data file, or keeps a copy of it
// as a backup, is given the old file's before any byte of the record.
#pragma once

#include <sys/stat.h>

#include <optional>

#include "score_file/file_system.h"
#include "score_file/save_plan.h"

namespace quimbrel {

// Gives the empty file `to` the protection of `from` (`fromStatus` is its
// fstat), in this order: the owner (only where this user is root: a file
// made in the place of another user's is theirs), the group, the access
// control list, the mode, the extended attributes that may be copied and
// the inode flags. The set-id bits go only to a file of the same owner.
// Immutable and append-only are not copied: a file with either cannot be
// replaced, and the rename says so. Returns the first step that failed,
// with its errno.
std::optional<NewFileFailure> copyProtection(FileSystem& fileSystem, int from,
                                             const struct stat& fromStatus, int to);

// The kernel clears a file's set-id bits when someone without the right to
// keep them writes into it: after the record is in, puts back the ones that
// copyProtection gave `to` from `fromStatus`. 0, or the errno.
int keepSetIdBitsAfterWrite(FileSystem& fileSystem, const struct stat& fromStatus, int to);

}  // namespace quimbrel
