/*
 * Records each change of a name once it has succeeded, so that steps_ tells rollBack what to
 * reverse. Files set aside are also listed in setAside_, with the name they get later. A caller
 * makes its changes, then calls keep() and finish(); without keep() the destructor's rollBack
 * walks steps_ backwards, and after keep() it does nothing.
 */
#include "score_file/name_changes.h"

#include <sys/stat.h>

#include <cerrno>

#include "score_file/temporary_file.h"

namespace quimbrel {

int moveToFreeName(FileSystem& fs, const std::string& from, const std::string& to) {
  if (fs.renameNoReplace(from.c_str(), to.c_str()) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  struct stat there;
  // lstat, not stat, so that a symbolic link whose target is gone still counts as taken; only
  // ENOENT shows the name to be free.
  if (fs.lstat(to.c_str(), &there) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return fs.rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int NameChanges::move(const std::string& from, const std::string& to) {
  if (const int error = moveToFreeName(fs_, from, to); error != 0) return error;
  steps_.push_back({Kind::Moved, from, to});
  return 0;
}

int NameChanges::link(const std::string& from, const std::string& to) {
  if (fs_.link(from.c_str(), to.c_str()) != 0) return errno;
  steps_.push_back({Kind::Added, from, to});
  return 0;
}

int NameChanges::add(TemporaryFile& file) {
  const std::string from = file.name();
  if (const int error = file.takeFreeName(); error != 0) return error;
  steps_.push_back({Kind::Added, from, file.forName()});
  return 0;
}

int NameChanges::setAside(const std::string& name, const std::string& then) {
  std::string aside;
  if (const int error = renameToTemporaryName(fs_, name, then.empty() ? name : then, aside);
      error != 0) {
    return error;
  }
  steps_.push_back({Kind::Moved, name, aside});
  setAside_.push_back({aside, then});
  return 0;
}

void NameChanges::finish() {
  if (!kept_) return;
  for (const SetAside& each : setAside_) {
    if (each.then.empty()) {
      fs_.unlink(each.aside.c_str());
    } else {
      moveToFreeName(fs_, each.aside, each.then);
    }
  }
  setAside_.clear();
}

void NameChanges::rollBack() {
  if (kept_) return;
  const int saved = errno;
  // Newest first frees the names that older steps need: after A was set aside and B moved to A, A
  // must go back to B before the first file can return.
  for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
    if (step->kind == Kind::Moved) {
      moveToFreeName(fs_, step->to, step->from);
    } else {
      fs_.unlink(step->to.c_str());
    }
  }
  steps_.clear();
  setAside_.clear();
  errno = saved;
}

}  // namespace quimbrel
