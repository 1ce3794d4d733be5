// The new file that replaces a name: ".NAME.XXXXXXXXXXXX" beside it, twelve
// random letters and digits, created exclusively with mode 0600 so that no
// one else can open it, and locked (flock) for as long as it exists, so
// that no other run takes it for a leftover. It removes itself when it
// goes, unless it has replaced the name.
#pragma once

#include <string>
#include <vector>

#include "score_file/descriptor.h"
#include "score_file/file_system.h"

namespace quimbrel {

class TemporaryFile {
 public:
  TemporaryFile(FileSystem& fileSystem, std::string forName);
  ~TemporaryFile() { remove(); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Makes the file: 0, or the errno of the step that failed.
  int create();
  int fd() const { return file_.get(); }
  const std::string& name() const { return name_; }

  // Renames the file over the name it was made for: 0, or the errno. From
  // then on it is that name's file and is no longer removed.
  int replaceName();
  // The same where nothing has that name: EEXIST where something has.
  int takeFreeName();
  // Closes it after replaceName, which also gives up the lock: 0, or -1
  // with errno.
  int close() { return file_.close(); }
  // Removes it now, freeing its blocks; nothing after replaceName.
  void remove();

 private:
  FileSystem& fs_;
  std::string forName_;
  std::string name_;
  Descriptor file_;
  bool exists_ = false;  // the name is this file's and must be removed
};

// Renames `from` to a fresh temporary file name for `forName` (`name`): 0,
// or the errno. A run killed before it is gone leaves it to be removed as
// a leftover.
int renameToTemporaryName(FileSystem& fileSystem, const std::string& from,
                          const std::string& forName, std::string& name);

// Whether `name` is that of a temporary file made for `forName`.
bool isTemporaryFileName(const std::string& name, const std::string& forName);

// Removes the temporary files for any of `forNames` in the current
// directory that are this user's and that no running save holds: those of
// a run of this user's that was killed while it saved. Another user's file
// of such a name is theirs, whatever its name. A file that cannot be
// looked at, locked or removed stays; it does this save no harm.
void removeStaleTemporaryFiles(FileSystem& fileSystem, const std::vector<std::string>& forNames);

}  // namespace quimbrel
