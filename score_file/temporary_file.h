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
  // Exchanges names with the file under the name it was made for: 0, or
  // the errno (EINVAL or ENOSYS where the file system takes no rename
  // flags). From then on it is that name's file, and its own name holds the
  // other file, which it leaves alone: to be looked at, then removed or
  // given back its name by exchangeBack.
  int exchangeName();
  // After exchangeName, the names back as they were: 0, or the errno. The
  // file is then removed when it goes again.
  int exchangeBack();
  // After exchangeName, once the file its name holds is known to be the one
  // it replaces: that name is removed when it goes, the file's last step.
  void dropReplacedName() { exists_ = true; }
  // Closes it once it has its name: 0, or -1 with errno.
  int close() { return file_.close(); }
  // Removes it now, freeing its blocks; nothing once it has its name.
  void remove();

 private:
  FileSystem& fs_;
  std::string forName_;
  std::string namedAfter_;
  std::string name_;
  Descriptor file_;
  bool exists_ = false;  // the name is to be removed
};

// Renames `from` to a fresh temporary file name for `forName` (`name`): 0,
// or the errno.
int renameToTemporaryName(FileSystem& fileSystem, const std::string& from,
                          const std::string& forName, std::string& name);

// Whether `name` is that of a temporary file made for `forName`.
bool isTemporaryFileName(const std::string& name, const std::string& forName);

}  // namespace quimbrel
