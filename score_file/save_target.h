// What a save writes into: the data file's name, and what that name
// denoted when the file was loaded.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>

#include "score_file/score_record.h"

namespace quimbrel {

inline constexpr const char* kScoreFileName = "quimbrel.dat";

// A file by its device and inode.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The file that `status`, an fstat or lstat, describes.
inline FileIdentity identityOf(const struct stat& status) {
  return {status.st_dev, status.st_ino};
}

// A symbolic link: its own identity and its text.
struct LinkIdentity {
  FileIdentity link;
  std::string text;
  bool operator==(const LinkIdentity&) const = default;
};

// A name in the current directory and what a save may write there: the
// regular file that was loaded, and the link through which the name
// reached it, if it was one. Without `file` the name stood for nothing,
// and only a new file may be made there.
struct SaveTarget {
  std::string name = kScoreFileName;
  std::optional<FileIdentity> file;
  std::optional<LinkIdentity> link;
  // The owner of `file`: a file that has taken its place behind an
  // unchanged link must have the same.
  uid_t fileOwner = 0;
  // The record the file held at the load, then the one this run's last
  // save wrote (savedByThisRun): a save that finds the file holding this
  // run's own record keeps no backup of it.
  ScoreRecord lastKnownRecord{};
  bool savedByThisRun = false;
  // The first save of the run has removed what killed runs left behind.
  bool leftoversRemoved = false;
};

}  // namespace quimbrel
