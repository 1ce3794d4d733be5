// How a save writes the record, decided from what its checks found: one
// small function for the choice, and one for whether a failed step of the
// way through a new file can still be saved by writing in place.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>

#include "score_file/save_target.h"

namespace quimbrel {

// What the target's name denotes at the save, against what it denoted at
// the load.
enum class NameAtSave {
  Nothing,        // no such name: the file was deleted
  LoadedFile,     // the regular file that was loaded
  LinkedFile,     // the same, unchanged symbolic link as at the load
  Directory,      // a directory
  SomethingElse,  // another file, a link put there since, a FIFO, a device
};

// `status` is the name's lstat; `linkText` its text where it is a link.
NameAtSave classifyName(const struct stat& status, const std::optional<std::string>& linkText,
                        const SaveTarget& target);

struct SaveFindings {
  NameAtSave name = NameAtSave::Nothing;
  // Of the loaded file, where the name denotes it.
  nlink_t hardLinks = 1;
  // A new file can be given its owner: it is this user's, or this user is
  // root.
  bool keepsOwner = true;
};

enum class SaveMethod {
  ThroughTemporary,  // a new file takes the old one's protection and replaces it
  InPlace,           // the record is written into the existing file
  NewFile,           // a new file with the default permissions
  RefuseDirectory,   // code 5
  RefuseReplaced,    // code 151
};

SaveMethod chooseSaveMethod(const SaveFindings& findings);

// The steps of ThroughTemporary that can fail while the old file is still
// whole and in its place.
enum class TemporaryStep {
  Create,
  KeepGroup,
  KeepPermissions,
  KeepAttributes,
  KeepFlags,
  Write,
  Flush,
  Rename,
};

// Whether writing in place, into the old file's own blocks, can still
// succeed after `step` failed with `error`: the directory takes no new
// file, the new file finds no space, the name cannot be renamed over (a
// bind mount), or the old file's group, access control list, attributes or
// flags cannot be given to a new file.
bool inPlaceServesAfter(TemporaryStep step, int error);

}  // namespace quimbrel
