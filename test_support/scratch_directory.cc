/*
 * Makes uniquely named directories and removes them through destructors, whose file system calls
 * take an error code so that a failed cleanup throws nothing.
 */
#include "test_support/scratch_directory.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

namespace quimbrel_testing {

ScratchDirectory::ScratchDirectory(std::string_view purpose) {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                        "/quimbrel-" + std::string(purpose) + ".XXXXXX";
  // mkdtemp writes the unique name over the X's in the string itself, so pattern is the real path
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make " + pattern + ": " + std::strerror(errno));
  }
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  namespace fs = std::filesystem;
  std::error_code ignored;
  // A directory without the owner's rights cannot be emptied.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (auto entry = fs::recursive_directory_iterator(path_, ignored);
       entry != fs::recursive_directory_iterator(); entry.increment(ignored)) {
    // Rights are added before the iterator moves on into the directory. Links are skipped, since
    // changing rights through one would reach its target, perhaps outside the tree.
    if (entry->is_directory(ignored) && !entry->is_symlink(ignored)) {
      fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(path_, ignored);
}

ScratchWorkingDirectory::ScratchWorkingDirectory(std::string_view purpose)
    : previous_(std::filesystem::current_path()), directory_(purpose) {
  std::filesystem::current_path(directory_.path());
}

// Leaves the directory first: the member directory_ removes it only after this body has run.
ScratchWorkingDirectory::~ScratchWorkingDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

}  // namespace quimbrel_testing
