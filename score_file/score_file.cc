#include "score_file/score_file.h"

#include <fcntl.h>

#include <cerrno>
#include <optional>
#include <string>

#include "score_file/backup_history.h"
#include "score_file/descriptor.h"
#include "score_file/file_failures.h"
#include "score_file/file_protection.h"
#include "score_file/in_place.h"
#include "score_file/keep_backup.h"
#include "score_file/save_plan.h"
#include "score_file/temporary_file.h"

namespace quimbrel {
namespace {

// A FIFO or a device opens at once and is looked at before anything is
// read from it; the open never makes it the controlling terminal.
constexpr int kOpenFlags = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// Where `name` is a symbolic link (`status` is its lstat), the text it
// holds; nothing for any other file. Raises at `check` where the link
// cannot be read.
std::optional<std::string> textIfLink(FileSystem& fs, const std::string& name,
                                      const struct stat& status, FileCheck check) {
  if (!S_ISLNK(status.st_mode)) return std::nullopt;
  char buffer[4096];
  const ssize_t n = fs.readlink(name.c_str(), buffer, sizeof buffer);
  if (n < 0) fail(otherFailureCode(errno), check);
  return std::string(buffer, static_cast<std::size_t>(n));
}

// Writes all of the record through `fd` from its start; on failure returns
// the errno.
int writeRecord(FileSystem& fs, int fd, const ScoreRecord& record) {
  std::size_t done = 0;
  return pwriteAll(fs, fd, &record, kRecordSize, done);
}

// The loaded file or the one behind the link, open with its status: what
// a new file copies its protection from, and what is written in place
// where no new file can be made.
struct OpenFile {
  Descriptor file;
  struct stat status;
};

enum class Outcome { Saved, WriteInPlace };

// Makes a new file beside the name, gives it the old file's protection (or,
// with no old file, the default permissions), writes and flushes the
// record, lets `keeper` keep the old file as the backup, renames the new
// file over the name, then flushes the directory. Raises IoFailure, or,
// with an old file, returns WriteInPlace where writing into it can still
// succeed; the new file is gone then.
Outcome saveThroughNewFile(FileSystem& fs, SaveTarget& target, const ScoreRecord& record,
                           const OpenFile* old, BackupKeeper* keeper) {
  // Whether a failed step can still be saved by writing into the old file.
  auto canWriteInPlaceInstead = [&](TemporaryStep step, int error) {
    return old != nullptr && inPlaceServesAfter(step, error);
  };
  // Opened before anything is made, so that a failure here leaves all as
  // it was. A directory that may be written but not read cannot be
  // flushed: the rename is as durable as the system makes it.
  Descriptor directory(fs, fs.open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  if (!directory.valid() && errno != EACCES && errno != EPERM) {
    fail(openFailureCode(errno, /*creating=*/true), FileCheck::NewFileOpenDirectory);
  }

  TemporaryFile temporary(fs, target.name);
  if (const int error = temporary.create(); error != 0) {
    if (canWriteInPlaceInstead(TemporaryStep::Create, error)) return Outcome::WriteInPlace;
    fail(openFailureCode(error, /*creating=*/true), FileCheck::NewFileCreate);
  }
  if (old != nullptr) {
    if (const auto failed = copyProtection(fs, old->file.get(), old->status, temporary.fd())) {
      if (canWriteInPlaceInstead(failed->step, failed->error)) return Outcome::WriteInPlace;
      fail(otherFailureCode(failed->error), FileCheck::NewFileProtection);
    }
  } else {
    // The permissions that a plain creation gives, set before the record
    // is in it.
    const mode_t mask = fs.umask(0);
    fs.umask(mask);
    if (fs.fchmod(temporary.fd(), 0666 & ~mask) != 0) {
      fail(otherFailureCode(errno), FileCheck::NewFileDefaultMode);
    }
  }

  if (const int error = writeRecord(fs, temporary.fd(), record); error != 0) {
    if (canWriteInPlaceInstead(TemporaryStep::Write, error)) return Outcome::WriteInPlace;
    fail(writeFailureCode(error), FileCheck::NewFileWrite);
  }
  if (old != nullptr) {
    if (const int error = keepSetIdBitsAfterWrite(fs, old->status, temporary.fd()); error != 0) {
      fail(otherFailureCode(error), FileCheck::NewFileProtection);
    }
  }
  if (fs.fsync(temporary.fd()) != 0) {
    if (canWriteInPlaceInstead(TemporaryStep::Flush, errno)) return Outcome::WriteInPlace;
    fail(writeFailureCode(errno), FileCheck::NewFileFlush);
  }
  struct stat made;
  if (fs.fstat(temporary.fd(), &made) != 0) fail(otherFailureCode(errno), FileCheck::NewFileStat);
  if (keeper != nullptr && old != nullptr) keeper->keepLoadedFile(old->file.get(), old->status);
  if (const int error = temporary.replaceName(); error != 0) {
    if (canWriteInPlaceInstead(TemporaryStep::Rename, error)) return Outcome::WriteInPlace;
    fail(openFailureCode(error, /*creating=*/true), FileCheck::NewFileRename);
  }
  // From now on the name is this file's, and no link's.
  target.file = identityOf(made);
  target.fileOwner = made.st_uid;
  target.link.reset();
  if (directory.valid() && fs.fsync(directory.get()) != 0 && errno != EINVAL) {
    // Some file systems cannot flush a directory (EINVAL); theirs is durable.
    fail(otherFailureCode(errno), FileCheck::NewFileFlushDirectory);
  }
  if (temporary.close() != 0) fail(writeFailureCode(errno), FileCheck::NewFileClose);
  return Outcome::Saved;
}

// The loaded file, reached by its name without following a link, with its
// status; raises when the name no longer leads to it.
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

// The regular file behind the unchanged link, with its status; raises when
// the link names none (it is never created) or changed while it was
// followed.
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
  if (classifyName(link, text, target) != NameAtSave::LinkedFile) {
    fail(io_code::kFileReplaced, FileCheck::SaveLinkChanged);
  }
  return linked;
}

// Whether someone else than `owner` could have made a name in the current
// directory: its group or others may write in it, or it is another user's
// than root's. A directory that cannot be looked at counts as such.
bool inSharedDirectory(FileSystem& fs, uid_t owner) {
  struct stat directory;
  if (fs.lstat(".", &directory) != 0) return true;
  return (directory.st_mode & (S_IWGRP | S_IWOTH)) != 0 ||
         (directory.st_uid != owner && directory.st_uid != 0);
}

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

// A link, or a file with other names, that another user could have put in
// the data file's place: never followed nor written.
bool sharedLink(FileSystem& fs, const std::string& name, const struct stat& status) {
  const bool linked = S_ISLNK(status.st_mode) ||
                      (S_ISREG(status.st_mode) && namesBesidesNewestBackup(fs, name, status) > 1);
  return linked && inSharedDirectory(fs, status.st_uid);
}

// The save, with or without keeping the backup (`keeper`).
void save(FileSystem& fs, SaveTarget& target, const ScoreRecord& record, BackupKeeper* keeper) {
  // Once a run: what a run killed before this one left.
  if (!target.leftoversRemoved) {
    removeStaleTemporaryFiles(fs, {target.name, backupName(1, target.name)});
    target.leftoversRemoved = true;
  }

  SaveFindings findings;
  struct stat named;
  if (fs.lstat(target.name.c_str(), &named) == 0) {
    findings.name =
        classifyName(named, textIfLink(fs, target.name, named, FileCheck::SaveReadLink), target);
    if (findings.name == NameAtSave::LoadedFile) {
      findings.hardLinks = namesBesidesNewestBackup(fs, target.name, named);
    }
    findings.keepsOwner = named.st_uid == fs.geteuid() || fs.geteuid() == 0;
    const bool followed = findings.name == NameAtSave::LinkedFile ||
                          (findings.name == NameAtSave::LoadedFile && findings.hardLinks > 1);
    if (followed && sharedLink(fs, target.name, named)) {
      fail(io_code::kSharedLink, FileCheck::SaveSharedLink);
    }
  } else if (errno != ENOENT) {
    fail(openFailureCode(errno, /*creating=*/true), FileCheck::SaveInspect);
  }

  switch (chooseSaveMethod(findings)) {
    case SaveMethod::RefuseDirectory:
      fail(io_code::kAccessDenied, FileCheck::SaveNameIsDirectory);
    case SaveMethod::RefuseReplaced:
      fail(io_code::kFileReplaced, FileCheck::SaveNameReplaced);
    case SaveMethod::NewFile:
      // Deleted since the load: the record as loaded is all that is left
      // of the file.
      if (keeper != nullptr && target.file) {
        keeper->lookAtHistory(*target.file, target.fileOwner, /*oneName=*/false);
        keeper->keepCopy(-1, nullptr);
      }
      saveThroughNewFile(fs, target, record, nullptr, nullptr);
      return;
    case SaveMethod::InPlace: {
      OpenFile old = findings.name == NameAtSave::LinkedFile ? openLinkedFile(fs, target)
                                                             : openLoadedFile(fs, target);
      if (keeper != nullptr) {
        keeper->lookAtHistory(identityOf(old.status), old.status.st_uid, /*oneName=*/false);
        keeper->beforeWritingInPlace(old.file.get(), old.status);
      }
      writeInPlace(fs, std::move(old.file), record);
      return;
    }
    case SaveMethod::ThroughTemporary: {
      OpenFile old = openLoadedFile(fs, target);
      if (keeper != nullptr) {
        keeper->lookAtHistory(identityOf(old.status), old.status.st_uid, /*oneName=*/true);
      }
      if (saveThroughNewFile(fs, target, record, &old, keeper) == Outcome::Saved) {
        if (old.file.close() != 0) fail(otherFailureCode(errno), FileCheck::SaveCloseLoaded);
        return;
      }
      if (keeper != nullptr) keeper->beforeWritingInPlace(old.file.get(), old.status);
      writeInPlace(fs, std::move(old.file), record);
      return;
    }
  }
}

}  // namespace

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
  return loaded;
}

LoadedScoreFile loadBackup(const BackupState& usable, LoadAccess access, FileSystem& fs) {
  LoadedScoreFile backup = loadScoreFile(fs, access, usable.name);
  if (backup.target.link || backup.target.file != identityOf(usable.status)) {
    fail(io_code::kFileReplaced, FileCheck::BackupChanged);
  }
  return backup;
}

void saveScoreFile(const ScoreRecord& record, SaveTarget& target, FileSystem& fs) {
  save(fs, target, record, nullptr);
}

SaveOutcome saveKeepingBackup(const ScoreRecord& record, const ScoreRecord& asLoaded,
                              SaveTarget& target, BackupNeed need, FileSystem& fs) {
  BackupKeeper keeper(fs, target, asLoaded, need);
  save(fs, target, record, &keeper);
  return {keeper.kept(), keeper.kept() ? std::string() : keeper.problem()};
}

}  // namespace quimbrel
