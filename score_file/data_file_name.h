// What the data file's name denotes, looked at by the load and again by
// each save, and the file behind it opened for a save: a save writes into
// no file but the one that was loaded.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "score_file/descriptor.h"
#include "score_file/file_failures.h"
#include "score_file/file_system.h"
#include "score_file/save_plan.h"
#include "score_file/save_target.h"

namespace quimbrel {

// A FIFO or a device opens at once and is looked at before anything is
// read from it; the open never makes it the controlling terminal.
inline constexpr int kOpenFlags = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// Where `name` is a symbolic link (`status` is its lstat), the text it
// holds; nothing for any other file. Raises at `check` where the link
// cannot be read.
std::optional<std::string> textIfLink(FileSystem& fileSystem, const std::string& name,
                                      const struct stat& status, FileCheck check);

// Whether someone else than `owner` could have made a name in the
// directory `directory` (its lstat) describes: its group or others may
// write in it, or it is another user's than root's.
bool sharedBy(const struct stat& directory, uid_t owner);
// The same for the current directory; one that cannot be looked at counts
// as such.
bool inSharedDirectory(FileSystem& fileSystem, uid_t owner);

// A link, or a file with other names, that another user could have put in
// the data file's place (`status` is the lstat of `name`), in a shared
// directory: never followed nor written. A file of this user's own (not
// root's) with other names is none: its names lead to nothing its owner
// cannot reach anyway, and a save replaces it instead of writing through
// them. Not counted among the other names: the newest backup's, which a
// save killed between giving the loaded file that name and renaming the new
// file over it leaves to the data file.
bool sharedLink(FileSystem& fileSystem, const std::string& name, const struct stat& status);

// What the target's name denotes at a save. Raises 152 for a link or a file
// with other names that sharedLink refuses, the open's codes where the name
// cannot be looked at.
DataFileBeforeSave lookAtNameToSave(FileSystem& fileSystem, const SaveTarget& target);

// The loaded file or the one behind the link, open for reading and writing,
// with its status: what a new file copies its protection from, and what is
// written in place where no new file can be made.
struct OpenFile {
  Descriptor file;
  struct stat status;
};

// The first 2231 bytes of the file open as `fd` (all of a shorter one):
// the record a save is about to write over. Raises at `check` where it
// cannot be read.
std::string recordBytesIn(FileSystem& fileSystem, int fd, FileCheck check);

// The loaded file, reached by its name without following a link; raises
// 151 when the name no longer leads to it (another file, even one of the
// same owner, a link, nothing).
OpenFile openLoadedFile(FileSystem& fileSystem, const SaveTarget& target);

// The regular file behind the unchanged link; raises 151 when the link
// names none (it is never created), one of another owner, or one reached
// through a further link, or changed while it was followed.
OpenFile openLinkedFile(FileSystem& fileSystem, const SaveTarget& target);

}  // namespace quimbrel
