#include "score_file/score_file.h"

#include <fcntl.h>

#include <cerrno>
#include <optional>
#include <string>

#include "score_file/data_file_name.h"
#include "score_file/descriptor.h"
#include "score_file/file_failures.h"

namespace quimbrel {

LoadedScoreFile loadScoreFile(FileSystem& fs, LoadAccess access, const std::string& name) {
  LoadedScoreFile loaded;
  SaveTarget& target = loaded.target;
  target.name = name;

  // What the name is before it is opened: a link to remember, or something
  // that is no file to open at all. Where the look fails, the open tells
  // why.
  struct stat named;
  const bool looked = fs.lstat(target.name.c_str(), &named) == 0;
  if (looked && !S_ISREG(named.st_mode) && !S_ISLNK(named.st_mode) && !S_ISDIR(named.st_mode)) {
    fail(io_code::kNotRegularFile, FileCheck::LoadNotRegular);
  }
  if (looked && S_ISLNK(named.st_mode)) {
    // Only a link of this user's own, or root's: another user's link could
    // lead anywhere this user may read or write.
    if (named.st_uid != fs.geteuid() && named.st_uid != 0) {
      fail(io_code::kAccessDenied, FileCheck::LoadForeignLink);
    }
    target.link = LinkIdentity{identityOf(named),
                               *textIfLink(fs, target.name, named, FileCheck::LoadReadLink)};
  }
  if (looked && access == LoadAccess::ReadWrite && sharedLink(fs, target.name, named)) {
    fail(io_code::kSharedLink, FileCheck::LoadSharedLink);
  }

  const int mode = access == LoadAccess::ReadWrite ? O_RDWR : O_RDONLY;
  Descriptor file(fs, fs.open(target.name.c_str(), mode | kOpenFlags, 0));
  if (!file.valid()) {
    const int error = errno;
    // In a directory that has been removed, it is the directory that is
    // missing, not the file.
    struct stat here;
    if (error == ENOENT && fs.lstat(".", &here) == 0 && here.st_nlink == 0) {
      fail(io_code::kInvalidFilename, FileCheck::LoadDirectoryGone);
    }
    fail(openFailureCode(error, /*creating=*/false), FileCheck::LoadOpen);
  }
  struct stat opened;
  if (fs.fstat(file.get(), &opened) != 0) fail(otherFailureCode(errno), FileCheck::LoadStat);
  // A directory opens for reading only; the read-write open refuses it, and
  // the read-only load reports it at the same place.
  if (S_ISDIR(opened.st_mode)) fail(io_code::kAccessDenied, FileCheck::LoadOpen);
  if (!S_ISREG(opened.st_mode)) fail(io_code::kNotRegularFile, FileCheck::LoadOpenedNotRegular);
  // The name must not have changed between the look and the open, so that
  // what is remembered of it is what was read: the same link, or the same
  // file.
  struct stat again;
  if (fs.lstat(target.name.c_str(), &again) != 0) {
    fail(otherFailureCode(errno), FileCheck::LoadLookAgain);
  }
  const bool unchanged =
      looked && identityOf(again) == identityOf(named) &&
      (S_ISLNK(named.st_mode) ? S_ISLNK(again.st_mode) : identityOf(opened) == identityOf(named));
  if (!unchanged) fail(io_code::kFileReplaced, FileCheck::LoadOpenedAnother);
  target.file = identityOf(opened);
  target.fileOwner = opened.st_uid;

  auto* bytes = reinterpret_cast<uint8_t*>(&loaded.record);
  std::size_t done = 0;
  while (done < kRecordSize) {
    const ssize_t n = fs.read(file.get(), bytes + done, kRecordSize - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(otherFailureCode(errno), FileCheck::LoadRead);
    }
    if (n == 0) fail(io_code::kReadBeyondEnd, FileCheck::LoadShort);
    done += static_cast<std::size_t>(n);
  }
  if (file.close() != 0) fail(otherFailureCode(errno), FileCheck::LoadClose);
  target.lastKnownRecord = loaded.record;
  return loaded;
}

LoadedScoreFile loadBackup(const BackupState& usable, LoadAccess access, FileSystem& fs) {
  LoadedScoreFile backup = loadScoreFile(fs, access, usable.name);
  if (backup.target.link || backup.target.file != identityOf(usable.status)) {
    fail(io_code::kFileReplaced, FileCheck::BackupChanged);
  }
  return backup;
}

}  // namespace quimbrel
