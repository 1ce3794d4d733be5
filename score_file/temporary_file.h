// The new file that takes a name: ".NAME.XXXXXXXXXXXX" beside it, twelve
// random letters and digits, created exclusively with mode 0600 so that no
// one else can open it. It removes itself when it goes, unless it has taken
// the name. A run killed before that leaves it to the next run that holds
// the directory's lock (killed_run.h). Every new file is named after the
// data file, the copies that become backups too: whatever a killed run
// left under such a name holds a record that was never anywhere else.
#pragma once

#include <string>

#include "score_file/descriptor.h"
#include "score_file/file_system.h"

namespace quimbrel {

class TemporaryFile {
 public:
  // The file for the name `forName`, named after `namedAfter` (by default
  // `forName` itself) while it is new.
  TemporaryFile(FileSystem& fileSystem, std::string forName, std::string namedAfter = "");
  ~TemporaryFile() { remove(); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Makes the file: 0, or the errno of the step that failed.
  int create();
  int fd() const { return file_.get(); }
  const std::string& name() const { return name_; }
  const std::string& forName() const { return forName_; }

  // Renames the file over the name it was made for: 0, or the errno. From
  // then on it is that name's file and is no longer removed.
  int replaceName();
  // The same where nothing has that name: EEXIST where something has.
  int takeFreeName();
  // Closes it once it has its name: 0, or -1 with errno.
  int close() { return file_.close(); }
  // Removes it now, freeing its blocks; nothing after replaceName.
  void remove();

 private:
  FileSystem& fs_;
  std::string forName_;
  std::string namedAfter_;
  std::string name_;
  Descriptor file_;
  bool exists_ = false;  // the name is this file's and must be removed
};

// Renames `from` to a fresh temporary file name for `forName` (`name`): 0,
// or the errno.
int renameToTemporaryName(FileSystem& fileSystem, const std::string& from,
                          const std::string& forName, std::string& name);

// Whether `name` is that of a temporary file made for `forName`.
bool isTemporaryFileName(const std::string& name, const std::string& forName);

}  // namespace quimbrel
