// The changes of names that one save or --undo makes in the current
// directory, each with the step that reverses it, so that a failure before
// the change is made puts every name back as it was:
//
//            move, add, setAside            keep()
//   Changing ────────────────────► Changing ──────► Kept ──finish()──► Finished
//      │                                             (nothing is put back; the
//      │ rollBack(), or its end                       set-aside files take their
//      ▼                                              new names, or go)
//   RolledBack: every step reversed, newest first
//
// Every step takes a free name only: nothing is ever replaced here. Where
// the file system takes no rename flags (NFS, CIFS: EINVAL or ENOSYS) a
// look and a plain rename do the same, safe because the runs of this
// program on one directory take turns (directory_lock.h).
#pragma once

#include <string>
#include <vector>

#include "score_file/file_system.h"

namespace quimbrel {

class TemporaryFile;

// The file under `from` takes the free name `to`. 0, or the errno: EEXIST
// where `to` is taken.
int moveToFreeName(FileSystem& fileSystem, const std::string& from, const std::string& to);

class NameChanges {
 public:
  explicit NameChanges(FileSystem& fileSystem) : fs_(fileSystem) {}
  ~NameChanges() { rollBack(); }
  NameChanges(const NameChanges&) = delete;
  NameChanges& operator=(const NameChanges&) = delete;

  // The file under `from` takes the free name `to`; reversed by moving it
  // back. 0, or the errno.
  int move(const std::string& from, const std::string& to);
  // The free name `to` is given to the file under `from`, which keeps its
  // name too (a hard link); reversed by removing `to`. 0, or the errno.
  int link(const std::string& from, const std::string& to);
  // The new file `file` takes the free name it was made for; reversed by
  // removing it under that name. 0, or the errno.
  int add(TemporaryFile& file);
  // The file under `name` waits under a new name of its own beside it
  // (temporary_file.h's, made for `then`, or for `name` where `then` is
  // empty) until finish() gives it `then` or, where `then` is empty,
  // removes it; a rollback gives it `name` back. 0, or the errno.
  int setAside(const std::string& name, const std::string& then);

  // The change is made: nothing is put back from now on.
  void keep() { kept_ = true; }
  // Once kept: each set-aside file takes its new name, or goes. A step that
  // fails leaves the file where it waits, for the next run to put right
  // (killed_run.h).
  void finish();
  // Reverses every step not kept, newest first; errno stays as it was.
  void rollBack();

 private:
  enum class Kind { Moved, Added };
  struct Step {
    Kind kind;
    std::string from, to;
  };
  FileSystem& fs_;
  std::vector<Step> steps_;
  struct SetAside {
    std::string aside, then;
  };
  std::vector<SetAside> setAside_;
  bool kept_ = false;
};

}  // namespace quimbrel
