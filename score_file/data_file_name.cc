#include "score_file/data_file_name.h"

#include <fcntl.h>

#include <cerrno>

#include "score_file/backup_history.h"

namespace quimbrel {
namespace {

// How many names the file under `name` has (`status` is its lstat), not
// counting the newest backup's: a save killed between giving the loaded
// file the backup's name and renaming the new file over it leaves the file
// with both.
nlink_t namesBesidesNewestBackup(FileSystem& fs, const std::string& name,
                                 const struct stat& status) {
  if (status.st_nlink != 2) return status.st_nlink;
  struct stat backup;
  const std::string newest = backupName(1, name);
  if (fs.lstat(newest.c_str(), &backup) == 0 && identityOf(backup) == identityOf(status)) return 1;
  return status.st_nlink;
}

}  // namespace

bool sharedBy(const struct stat& directory, uid_t owner) {
  return (directory.st_mode & (S_IWGRP | S_IWOTH)) != 0 ||
         (directory.st_uid != owner && directory.st_uid != 0);
}

bool inSharedDirectory(FileSystem& fs, uid_t owner) {
  struct stat directory;
  return fs.lstat(".", &directory) != 0 || sharedBy(directory, owner);
}

std::optional<std::string> textIfLink(FileSystem& fs, const std::string& name,
                                      const struct stat& status, FileCheck check) {
  if (!S_ISLNK(status.st_mode)) return std::nullopt;
  char buffer[4096];
  const ssize_t n = fs.readlink(name.c_str(), buffer, sizeof buffer);
  if (n < 0) fail(otherFailureCode(errno), check);
  return std::string(buffer, static_cast<std::size_t>(n));
}

bool sharedLink(FileSystem& fs, const std::string& name, const struct stat& status) {
  const bool ownFile = status.st_uid == fs.geteuid() && status.st_uid != 0;
  const bool linked = S_ISLNK(status.st_mode) || (S_ISREG(status.st_mode) && !ownFile &&
                                                  namesBesidesNewestBackup(fs, name, status) > 1);
  return linked && inSharedDirectory(fs, status.st_uid);
}

DataFileBeforeSave lookAtNameToSave(FileSystem& fs, const SaveTarget& target) {
  DataFileBeforeSave dataFile;
  struct stat named;
  if (fs.lstat(target.name.c_str(), &named) == 0) {
    dataFile.name =
        classifyName(named, textIfLink(fs, target.name, named, FileCheck::SaveReadLink), target);
    if (dataFile.name == NameLeadsTo::LoadedFile) {
      dataFile.hardLinks = namesBesidesNewestBackup(fs, target.name, named);
    }
    dataFile.keepsOwner = named.st_uid == fs.geteuid() || fs.geteuid() == 0;
    const bool followed = dataFile.name == NameLeadsTo::LinkedFile ||
                          (dataFile.name == NameLeadsTo::LoadedFile && dataFile.hardLinks > 1);
    if (followed && sharedLink(fs, target.name, named)) {
      fail(io_code::kSharedLink, FileCheck::SaveSharedLink);
    }
    if (followed) {
      struct stat directory;
      if (fs.lstat(".", &directory) != 0) {
        fail(otherFailureCode(errno), FileCheck::SaveInspectDirectory);
      }
      dataFile.sharedDirectory = sharedBy(directory, named.st_uid);
    }
  } else if (errno != ENOENT) {
    fail(openFailureCode(errno, /*creating=*/true), FileCheck::SaveInspect);
  }

  return dataFile;
}

std::string recordBytesIn(FileSystem& fs, int fd, FileCheck check) {
  std::string bytes(kRecordSize, '\0');
  std::size_t done = 0;
  if (const int error = preadAll(fs, fd, bytes.data(), kRecordSize, done); error != 0) {
    fail(otherFailureCode(error), check);
  }
  bytes.resize(done);
  return bytes;
}

OpenFile openLoadedFile(FileSystem& fs, const SaveTarget& target) {
  OpenFile old{Descriptor(fs, fs.open(target.name.c_str(), O_RDWR | O_NOFOLLOW | kOpenFlags, 0)),
               {}};
  if (!old.file.valid()) {
    // Gone or made a link since the look: not the loaded file any more.
    if (errno == ENOENT || errno == ELOOP) {
      fail(io_code::kFileReplaced, FileCheck::SaveOpenLoadedGone);
    }
    fail(openFailureCode(errno, /*creating=*/true), FileCheck::SaveOpenLoaded);
  }
  if (fs.fstat(old.file.get(), &old.status) != 0) {
    fail(otherFailureCode(errno), FileCheck::SaveStatLoaded);
  }
  // The owner too: a file of someone else's may get the freed inode's
  // number once the loaded file is deleted.
  if (!S_ISREG(old.status.st_mode) || target.file != identityOf(old.status) ||
      old.status.st_uid != target.fileOwner) {
    fail(io_code::kFileReplaced, FileCheck::SaveOpenedAnother);
  }
  return old;
}

OpenFile openLinkedFile(FileSystem& fs, const SaveTarget& target) {
  OpenFile linked{Descriptor(fs, fs.open(target.name.c_str(), O_RDWR | kOpenFlags, 0)), {}};
  const Descriptor& file = linked.file;
  struct stat& status = linked.status;
  if (!file.valid()) {
    if (errno == ENOENT) fail(io_code::kFileReplaced, FileCheck::SaveOpenLinkedGone);
    fail(openFailureCode(errno, /*creating=*/true), FileCheck::SaveOpenLinked);
  }
  if (fs.fstat(file.get(), &status) != 0) fail(otherFailureCode(errno), FileCheck::SaveStatLinked);
  if (!S_ISREG(status.st_mode)) fail(io_code::kFileReplaced, FileCheck::SaveLinkedNotRegular);
  // The loaded file's owner's, whatever else: another user's file could
  // even have the loaded one's inode number, freed when it was deleted.
  if (status.st_uid != target.fileOwner) {
    fail(io_code::kFileReplaced, FileCheck::SaveLinkedOtherOwner);
  }
  if (target.file != identityOf(status)) {
    // Another file has taken the loaded one's place behind the link, as
    // when the game writes its data anew: it must be named by the link
    // itself, not through a further link someone put in between.
    Descriptor named(fs, fs.open(target.link->text.c_str(), O_RDONLY | O_NOFOLLOW | kOpenFlags, 0));
    struct stat namedStatus;
    if (!named.valid() || fs.fstat(named.get(), &namedStatus) != 0 ||
        identityOf(namedStatus) != identityOf(status)) {
      fail(io_code::kFileReplaced, FileCheck::SaveLinkedThroughLink);
    }
  }
  struct stat link;
  if (fs.lstat(target.name.c_str(), &link) != 0) {
    fail(otherFailureCode(errno), FileCheck::SaveCheckLink);
  }
  const auto text = textIfLink(fs, target.name, link, FileCheck::SaveCheckLinkText);
  if (classifyName(link, text, target) != NameLeadsTo::LinkedFile) {
    fail(io_code::kFileReplaced, FileCheck::SaveLinkChanged);
  }
  return linked;
}

}  // namespace quimbrel
