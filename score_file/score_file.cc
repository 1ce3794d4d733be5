#include "score_file/score_file.h"

#include <fcntl.h>

#include <cerrno>
#include <optional>
#include <string>

#include "score_file/descriptor.h"
#include "score_file/file_failures.h"
#include "score_file/file_guards.h"
#include "score_file/in_place.h"
#include "score_file/save_plan.h"
#include "score_file/temporary_file.h"

namespace quimbrel {
namespace {

// A FIFO or a device opens at once and is looked at before anything is
// read from it; the open never makes it the controlling terminal.
constexpr int kOpenFlags = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// The text of `name` where `status`, its lstat, is a link's; raises at
// `check` where the link cannot be read.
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

// The checks of one way through a new file.
struct NewFileChecks {
  FileCheck openDirectory, create, guards, write, flush, statNew, rename, flushDirectory, close;
};
constexpr NewFileChecks kReplaceChecks = {
    FileCheck::ReplaceOpenDirectory, FileCheck::ReplaceCreate,         FileCheck::ReplaceKeepGuards,
    FileCheck::ReplaceWrite,         FileCheck::ReplaceFlush,          FileCheck::ReplaceStatNew,
    FileCheck::ReplaceRename,        FileCheck::ReplaceFlushDirectory, FileCheck::ReplaceClose};
constexpr NewFileChecks kNewChecks = {
    FileCheck::NewOpenDirectory, FileCheck::NewCreate,         FileCheck::NewSetMode,
    FileCheck::NewWrite,         FileCheck::NewFlush,          FileCheck::NewStatNew,
    FileCheck::NewRename,        FileCheck::NewFlushDirectory, FileCheck::NewClose};
constexpr NewFileChecks kCopyChecks = {
    FileCheck::CopyOpenDirectory, FileCheck::CopyCreate,         FileCheck::CopyKeepGuards,
    FileCheck::CopyWrite,         FileCheck::CopyFlush,          FileCheck::CopyStatNew,
    FileCheck::CopyRename,        FileCheck::CopyFlushDirectory, FileCheck::CopyClose};

// The loaded file or the one behind the link, open with its status: for
// the way through a new file to take its guards or give way to writing in
// place.
struct OldFile {
  Descriptor file;
  struct stat status;
};

enum class Outcome { Saved, InPlaceInstead };

// Whether a failure of the new file may give way to writing into the old
// one.
enum class Fallback { InPlace, None };

// Makes a new file beside the name, gives it the old file's guards (or,
// with no old file, the default permissions), writes and flushes the
// record and renames it over the name, then flushes the directory. Raises
// IoFailure, or, with Fallback::InPlace, returns InPlaceInstead where
// writing into the old file can still succeed; the new file is gone then.
Outcome saveThroughNewFile(FileSystem& fs, SaveTarget& target, const ScoreRecord& record,
                           const OldFile* old, const NewFileChecks& checks,
                           Fallback fallback = Fallback::InPlace) {
  auto giveWay = [&](TemporaryStep step, int error) {
    return old != nullptr && fallback == Fallback::InPlace && inPlaceServesAfter(step, error);
  };
  // Opened before anything is made, so that a failure here leaves all as
  // it was. A directory that may be written but not read cannot be
  // flushed: the rename is as durable as the system makes it.
  Descriptor directory(fs, fs.open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  if (!directory.valid() && errno != EACCES && errno != EPERM) {
    fail(openFailureCode(errno, /*creating=*/true), checks.openDirectory);
  }

  TemporaryFile temporary(fs, target.name);
  if (const int error = temporary.create(); error != 0) {
    if (giveWay(TemporaryStep::Create, error)) return Outcome::InPlaceInstead;
    fail(openFailureCode(error, /*creating=*/true), checks.create);
  }
  if (old != nullptr) {
    if (const auto failed = copyGuards(fs, old->file.get(), old->status, temporary.fd())) {
      if (giveWay(failed->step, failed->error)) return Outcome::InPlaceInstead;
      fail(otherFailureCode(failed->error), checks.guards);
    }
  } else {
    // The permissions that a plain creation gives, set before the record
    // is in it.
    const mode_t mask = fs.umask(0);
    fs.umask(mask);
    if (fs.fchmod(temporary.fd(), 0666 & ~mask) != 0) {
      fail(otherFailureCode(errno), checks.guards);
    }
  }

  if (const int error = writeRecord(fs, temporary.fd(), record); error != 0) {
    if (giveWay(TemporaryStep::Write, error)) return Outcome::InPlaceInstead;
    fail(writeFailureCode(error), checks.write);
  }
  if (fs.fsync(temporary.fd()) != 0) {
    if (giveWay(TemporaryStep::Flush, errno)) return Outcome::InPlaceInstead;
    fail(writeFailureCode(errno), checks.flush);
  }
  struct stat made;
  if (fs.fstat(temporary.fd(), &made) != 0) fail(otherFailureCode(errno), checks.statNew);
  if (const int error = temporary.replaceName(); error != 0) {
    if (giveWay(TemporaryStep::Rename, error)) return Outcome::InPlaceInstead;
    fail(openFailureCode(error, /*creating=*/true), checks.rename);
  }
  // From now on the name is this file's, and no link's.
  target.file = identityOf(made);
  target.fileOwner = made.st_uid;
  target.link.reset();
  if (directory.valid() && fs.fsync(directory.get()) != 0 && errno != EINVAL) {
    // Some file systems cannot flush a directory (EINVAL); theirs is durable.
    fail(otherFailureCode(errno), checks.flushDirectory);
  }
  if (temporary.close() != 0) fail(writeFailureCode(errno), checks.close);
  return Outcome::Saved;
}

// The loaded file, reached by its name without following a link, with its
// status; raises when the name no longer leads to it.
OldFile openLoadedFile(FileSystem& fs, const SaveTarget& target) {
  OldFile old{Descriptor(fs, fs.open(target.name.c_str(), O_RDWR | O_NOFOLLOW | kOpenFlags, 0)),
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
OldFile openLinkedFile(FileSystem& fs, const SaveTarget& target) {
  OldFile linked{Descriptor(fs, fs.open(target.name.c_str(), O_RDWR | kOpenFlags, 0)), {}};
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
  if (classifyName(link, text, target) != NameNow::LinkedFile) {
    fail(io_code::kFileReplaced, FileCheck::SaveLinkChanged);
  }
  return linked;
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

void saveScoreFile(const ScoreRecord& record, SaveTarget& target, FileSystem& fs) {
  removeStaleTemporaryFiles(fs, target.name);

  SaveFindings findings;
  struct stat named;
  if (fs.lstat(target.name.c_str(), &named) == 0) {
    findings.name =
        classifyName(named, textIfLink(fs, target.name, named, FileCheck::SaveReadLink), target);
    findings.hardLinks = named.st_nlink;
    findings.ownedByUser = named.st_uid == fs.geteuid();
  } else if (errno != ENOENT) {
    fail(openFailureCode(errno, /*creating=*/true), FileCheck::SaveInspect);
  }

  switch (chooseSaveMethod(findings)) {
    case SaveMethod::RefuseDirectory:
      fail(io_code::kAccessDenied, FileCheck::SaveNameIsDirectory);
    case SaveMethod::RefuseReplaced:
      fail(io_code::kFileReplaced, FileCheck::SaveNameReplaced);
    case SaveMethod::NewFile:
      saveThroughNewFile(fs, target, record, nullptr, kNewChecks);
      return;
    case SaveMethod::InPlace:
      if (findings.name == NameNow::LinkedFile) {
        writeInPlace(fs, std::move(openLinkedFile(fs, target).file), record);
      } else {
        writeInPlace(fs, std::move(openLoadedFile(fs, target).file), record);
      }
      return;
    case SaveMethod::ThroughTemporary: {
      OldFile old = openLoadedFile(fs, target);
      if (saveThroughNewFile(fs, target, record, &old, kReplaceChecks) == Outcome::Saved) {
        if (old.file.close() != 0) fail(otherFailureCode(errno), FileCheck::ReplaceCloseLoaded);
        return;
      }
      writeInPlace(fs, std::move(old.file), record);
      return;
    }
  }
}

void writeScoreFileCopy(const ScoreRecord& record, const std::string& name,
                        const SaveTarget& guardsFrom, FileSystem& fs) {
  removeStaleTemporaryFiles(fs, name);
  OldFile guards =
      guardsFrom.link ? openLinkedFile(fs, guardsFrom) : openLoadedFile(fs, guardsFrom);
  SaveTarget copy;
  copy.name = name;
  saveThroughNewFile(fs, copy, record, &guards, kCopyChecks, Fallback::None);
  if (guards.file.close() != 0) fail(otherFailureCode(errno), FileCheck::CopyCloseGuards);
}

}  // namespace quimbrel
