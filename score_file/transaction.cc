// The save and its history, and --undo, each as one transaction. The steps
// run in this order; each is done whole or, on a failure, undone together
// with every step before it, so that every name holds what it held. The
// change itself (the new record under the data file's name, or in its
// file) is the point of no return: a failure after it says that the file
// was changed.
//
//   1. Each new file (the new record, a backup's copy), whole and flushed.
//   2. Every name still holds what the run read.
//   3. Room in the history: the last backup set aside, the others one
//      number up.
//   4. The names set: the newest backup (NewestBackup: the loaded file
//      itself, or the copy of step 1), then the change.
//   5. The directory flushed.
//   6. The set-aside backup to its number behind the others, or, the oldest
//      of ten, gone.
//   7. The name that the new file's exchange gave the file it replaced,
//      gone.
//
// Runs of this program take turns on a directory (directory_lock.h); the
// first one that holds the lock puts right what a killed run left
// (killed_run.h) before it changes anything. How a save writes (save_plan.h)
// and what the names denote (data_file_name.h) are decided before step 1.
#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "score_file/backup_history.h"
#include "score_file/data_file_name.h"
#include "score_file/directory_lock.h"
#include "score_file/file_failures.h"
#include "score_file/file_protection.h"
#include "score_file/in_place.h"
#include "score_file/killed_run.h"
#include "score_file/name_changes.h"
#include "score_file/save_plan.h"
#include "score_file/score_file.h"
#include "score_file/temporary_file.h"
#include "score_file/undo.h"

namespace quimbrel {
namespace {

std::string_view recordBytes(const ScoreRecord& record) {
  return {reinterpret_cast<const char*>(&record), kRecordSize};
}

// Step 5: 0, or the errno. A directory that could not be opened cannot be
// flushed, and a file system that cannot flush one (EINVAL) keeps it
// durable itself.
int flushDirectory(FileSystem& fs, const DirectoryLock& lock) {
  if (lock.directory() < 0 || fs.fsync(lock.directory()) == 0 || errno == EINVAL) return 0;
  return errno;
}

// Whether `name` still denotes the file that `status` describes.
bool stillThere(FileSystem& fs, const std::string& name, const struct stat& status) {
  struct stat now;
  return fs.lstat(name.c_str(), &now) == 0 && identityOf(now) == identityOf(status);
}

// Whether `name` denotes the loaded file (`loaded` its status), owned by
// the one who owned it then.
bool stillTheLoadedFile(FileSystem& fs, const std::string& name, const struct stat& loaded) {
  struct stat now;
  return fs.lstat(name.c_str(), &now) == 0 && identityOf(now) == identityOf(loaded) &&
         now.st_uid == loaded.st_uid;
}

// A file system that has no hard links, or none for this file: a copy
// serves instead.
bool hardLinksUnsupported(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == EMLINK ||
         error == EXDEV || error == ENOSYS;
}

// The permissions that a plain creation gives, set before the record is in
// the file.
int giveDefaultMode(FileSystem& fs, int fd) {
  const mode_t mask = fs.umask(0);
  fs.umask(mask);
  return fs.fchmod(fd, 0666 & ~mask) == 0 ? 0 : errno;
}

// Step 1, for every new file: `file` made, given the protection of `from`
// (without one, the default permissions) before the first byte of `bytes`,
// written and flushed.
std::optional<NewFileFailure> makeWholeFile(FileSystem& fs, TemporaryFile& file,
                                            const OpenFile* from, std::string_view bytes) {
  if (const int error = file.create(); error != 0)
    return NewFileFailure{NewFileStep::Create, error};
  if (from == nullptr) {
    if (const int error = giveDefaultMode(fs, file.fd()); error != 0) {
      return NewFileFailure{NewFileStep::DefaultMode, error};
    }
  } else if (const auto failed = copyProtection(fs, from->file.get(), from->status, file.fd())) {
    return failed;
  }
  std::size_t done = 0;
  if (const int error = pwriteAll(fs, file.fd(), bytes.data(), bytes.size(), done); error != 0) {
    return NewFileFailure{NewFileStep::Write, error};
  }
  if (from != nullptr) {
    if (const int error = keepSetIdBitsAfterWrite(fs, from->status, file.fd()); error != 0) {
      return NewFileFailure{NewFileStep::KeepSetIdBits, error};
    }
  }
  if (fs.fsync(file.fd()) != 0) return NewFileFailure{NewFileStep::Flush, errno};
  return std::nullopt;
}

int16_t newFileFailureCode(const NewFileFailure& failed) {
  switch (failed.step) {
    case NewFileStep::Write:
    case NewFileStep::Flush:
      return writeFailureCode(failed.error);
    case NewFileStep::DefaultMode:
    case NewFileStep::KeepSetIdBits:
      return otherFailureCode(failed.error);
    default:
      return openFailureCode(failed.error, /*creating=*/true);
  }
}

// Where the save reports a failed step of its new file.
FileCheck saveCheckOf(NewFileStep step) {
  switch (step) {
    case NewFileStep::Create:
      return FileCheck::NewFileCreate;
    case NewFileStep::DefaultMode:
      return FileCheck::NewFileDefaultMode;
    case NewFileStep::Write:
      return FileCheck::NewFileWrite;
    case NewFileStep::Flush:
      return FileCheck::NewFileFlush;
    case NewFileStep::Rename:
      return FileCheck::NewFileRename;
    default:
      return FileCheck::NewFileProtection;
  }
}

// Why a user other than root leaves another user's files alone.
BackupProblem othersFile(const std::string& name, uid_t owner, std::string_view what) {
  const std::string user = userName(owner);
  return {name, "belongs to " + user + ": only " + user + " or root " + std::string(what)};
}

// The newest backup that one save keeps: the history's part of its
// transaction.
class NewestBackup {
 public:
  NewestBackup(FileSystem& fs, BackupNeed need, const DirectoryLock& lock)
      : fs_(fs), names_(fs), need_(need), lock_(lock) {}

  // Before anything is made: looks at the history, for a backup of the
  // file `loaded` (where it is still there) whose owner is `dataOwner`,
  // which holds `record` (the bytes a copy of it keeps).
  void lookAt(std::optional<FileIdentity> loaded, uid_t dataOwner, std::string_view record) {
    record_ = record;
    // The look stops at the first free number: room is made up to it.
    bool free = false;
    for (int number = 1; number <= kBackupCount; ++number) {
      BackupState& backup = history_[number - 1];
      if (free) {
        backup.number = number;
        backup.name = backupName(number);
        continue;
      }
      backup = inspectBackup(number, dataOwner, std::nullopt, fs_);
      free = backup.kind == BackupState::Missing;
    }
    plan_ = planTurnover(history_, loaded, {fs_.geteuid(), dataOwner});
    if (plan_.othersData)
      plan_.problem = othersFile(kScoreFileName, dataOwner, "keeps its backups");
    if (plan_.problem) notKept(*plan_.problem);
  }

  // Steps 1 to 4, first half, where the backup is a copy of the record the
  // data file holds, with the protection of `from` (the default permissions
  // without one): on the disk with its name before the data file is
  // touched.
  void keepCopy(const OpenFile* from) {
    makeCopy(from);
    check();
    makeRoom();
    nameCopy();
  }

  // Steps 2 to 4, first half, where the backup is the loaded file itself
  // (`loaded`, open, under `dataName`): it takes the newest backup's name
  // too; a copy where the file system has no hard links.
  void keepLoadedFile(const std::string& dataName, const OpenFile& loaded) {
    check();
    makeRoom();
    if (!wanted()) return;
    const std::string newest = backupName(1);
    if (const int error = names_.link(dataName, newest); error != 0) {
      if (!hardLinksUnsupported(error)) return failedName(newest, error);
      makeCopy(&loaded);
      return nameCopy();
    }
    // The data file's name could have been given to another file since
    // the check.
    if (!stillThere(fs_, newest, loaded.status)) {
      fail(io_code::kFileReplaced, FileCheck::SaveBackupLinkReplaced);
    }
    state_ = State::Kept;
  }

  // The change is made: the backup's names stand.
  void changeMade() { names_.keep(); }
  // Step 6: the set-aside backup takes its number, or goes.
  void finishRoom() { names_.finish(); }
  // The change goes another way: every name back, to be made again.
  void putBack() {
    names_.rollBack();
    copy_.reset();
    if (state_ == State::Kept) state_ = State::Wanted;
  }

  bool kept() const { return state_ == State::Kept; }
  const BackupProblem& problem() const { return problem_; }

 private:
  enum class State { Wanted, Kept, NotKept };

  bool wanted() const { return state_ == State::Wanted; }

  void makeCopy(const OpenFile* from) {
    if (!wanted()) return;
    copy_.emplace(fs_, backupName(1), kScoreFileName);
    if (const auto failed = makeWholeFile(fs_, *copy_, from, record_)) {
      notKept({"", ioFailureMessage(newFileFailureCode(*failed))});
    }
  }

  // Step 2: the backups that room is made among still hold what lookAt saw.
  void check() {
    if (!wanted()) return;
    for (int number = 1; number <= moving(); ++number) {
      if (!stillThere(fs_, history_[number - 1].name, history_[number - 1].status)) {
        fail(io_code::kFileReplaced, FileCheck::HistoryChanged);
      }
    }
  }

  // Step 3: the last backup of those up to the first free number waits
  // under a name of its own, the others move one up, each into the name
  // just freed; once the change is made the one set aside takes the number
  // behind them or, with all ten there, it is the oldest and goes. At every
  // moment a run killed here leaves the set-aside file, which tells the
  // next run what to put back (killed_run.h).
  void makeRoom() {
    if (!wanted() || moving() == 0) return;
    const int last = moving();
    const std::string then = plan_.setAsideOldest ? "" : backupName(last + 1);
    if (const int error = names_.setAside(backupName(last), then); error != 0) {
      return notKept({backupName(last),
                      "could not be moved: " + ioFailureMessage(openFailureCode(error, true))});
    }
    for (int number = last - 1; number >= 1; --number) {
      const std::string to = backupName(number + 1);
      if (const int error = names_.move(backupName(number), to); error != 0)
        return failedName(to, error);
    }
  }

  // Step 4, first half, for a copy: its name, flushed.
  void nameCopy() {
    if (!wanted()) return;
    if (const int error = names_.add(*copy_); error != 0) return failedName(backupName(1), error);
    if (const int error = flushDirectory(fs_, lock_); error != 0) {
      return notKept({"", ioFailureMessage(otherFailureCode(error))});
    }
    state_ = State::Kept;
  }

  // How many backups step 3 moves: those up to the first free number.
  int moving() const { return plan_.setAsideOldest ? kBackupCount : plan_.firstFree - 1; }

  // Every name back; with BackupNeed::Required then raises BackupNotKept,
  // otherwise the save goes on without a backup.
  void notKept(BackupProblem problem) {
    names_.rollBack();
    copy_.reset();
    state_ = State::NotKept;
    problem_ = std::move(problem);
    if (need_ == BackupNeed::Required) throw BackupNotKept{problem_};
  }

  void failedName(const std::string& name, int error) {
    if (error == EEXIST) return notKept({name, "was made by someone else meanwhile"});
    notKept({name,
             "could not be made: " + ioFailureMessage(openFailureCode(error, /*creating=*/true))});
  }

  FileSystem& fs_;
  NameChanges names_;
  std::string record_;  // what the data file holds
  BackupNeed need_;
  const DirectoryLock& lock_;
  std::array<BackupState, kBackupCount> history_{};
  TurnoverPlan plan_;
  std::optional<TemporaryFile> copy_;
  State state_ = State::Wanted;
  BackupProblem problem_;
};

// From now on the data file holds `record`, written by this run.
void savedByThisRun(SaveTarget& target, const ScoreRecord& record) {
  target.lastKnownRecord = record;
  target.savedByThisRun = true;
}

// Writes the record into the loaded file itself (`old`, open), keeping
// the newest backup first where `backup` asks for one: a copy, whose name
// is on the disk before the file's own blocks take the record.
void saveInPlace(FileSystem& fs, SaveTarget& target, const ScoreRecord& record, OpenFile old,
                 NewestBackup* backup) {
  if (backup != nullptr) backup->keepCopy(&old);
  try {
    writeInPlace(fs, std::move(old.file), record);
  } catch (const IoFailure& failure) {
    if (failure.fileChanged()) {
      savedByThisRun(target, record);
      if (backup != nullptr) backup->changeMade();
    }
    throw;
  }
  savedByThisRun(target, record);
  if (backup != nullptr) {
    backup->changeMade();
    backup->finishRoom();  // 6.
  }
}

// Which way a save through a new file ended.
enum class Outcome { Saved, WriteInPlace };

// A new file takes the data file's name: it replaces the loaded file
// (`old`, open, under `target.name`) or, where `old` is null, the file was
// deleted and the new one, with the default permissions, takes the free
// name. Returns WriteInPlace, with every name as it was, where a failed
// step can still be saved by writing into `old` and `inPlace` allows it.
Outcome saveThroughNewFile(FileSystem& fs, SaveTarget& target, const ScoreRecord& record,
                           const OpenFile* old, const DirectoryLock& lock, NewestBackup* backup,
                           bool inPlace) {
  const auto writeInPlaceAfter = [&](NewFileStep step, int error) {
    return old != nullptr && inPlace && canWriteInPlaceAfter(step, error);
  };
  // 1.
  TemporaryFile temporary(fs, target.name);
  if (const auto failed = makeWholeFile(fs, temporary, old, recordBytes(record))) {
    if (writeInPlaceAfter(failed->step, failed->error)) return Outcome::WriteInPlace;
    fail(newFileFailureCode(*failed), saveCheckOf(failed->step));
  }
  struct stat made;
  if (fs.fstat(temporary.fd(), &made) != 0) fail(otherFailureCode(errno), FileCheck::NewFileStat);
  // 2. to 4., first half: the newest backup is the loaded file, or a copy
  // of the deleted one's record.
  if (old != nullptr) {
    if (!stillThere(fs, target.name, old->status)) {
      fail(io_code::kFileReplaced, FileCheck::SaveNameChanged);
    }
    if (backup != nullptr) backup->keepLoadedFile(target.name, *old);
  } else if (backup != nullptr) {
    backup->keepCopy(nullptr);
  }
  // 4. The change: the names exchanged, so that the file the data file's
  // name gives up can be looked at before it goes; a plain rename where the
  // file system takes no rename flags (runs take turns on the directory).
  bool gaveUpLoaded = false;  // the temporary name holds the loaded file too
  int error = 0;
  if (old == nullptr) {
    error = temporary.takeFreeName();
  } else if (error = temporary.exchangeName(); error == EINVAL || error == ENOSYS) {
    error = temporary.replaceName();
  } else if (error == ENOENT) {
    fail(io_code::kFileReplaced, FileCheck::SaveExchangedAnother);
  } else {
    gaveUpLoaded = error == 0;
  }
  // Someone gave the data file's name to another file since the check: it
  // gets its name back, untouched. The loaded file's second name goes last,
  // with `temporary`; where it stays, the next run removes it (killed_run.h).
  // Where the names cannot go back, the other file stays under the
  // temporary name and the change is made: the failure says so.
  bool anotherGivenUp = false;
  if (gaveUpLoaded && stillTheLoadedFile(fs, temporary.name(), old->status)) {
    temporary.dropReplacedName();
  } else if (gaveUpLoaded) {
    if (temporary.exchangeBack() == 0) {
      fail(io_code::kFileReplaced, FileCheck::SaveExchangedAnother);
    }
    anotherGivenUp = true;
  }
  if (error != 0) {
    if (writeInPlaceAfter(NewFileStep::Rename, error)) {
      if (backup != nullptr) backup->putBack();
      return Outcome::WriteInPlace;
    }
    // Something that took the free name meanwhile is no file of this run's.
    if (old == nullptr && error == EEXIST) fail(io_code::kFileReplaced, FileCheck::NewFileTakeName);
    fail(openFailureCode(error, /*creating=*/true), FileCheck::NewFileRename);
  }
  if (backup != nullptr) backup->changeMade();
  target.file = identityOf(made);
  target.fileOwner = made.st_uid;
  target.link.reset();
  savedByThisRun(target, record);
  if (anotherGivenUp) failAfterChange(io_code::kFileReplaced, FileCheck::SaveExchangedAnother);
  // 5.
  if (const int error = flushDirectory(fs, lock); error != 0) {
    failAfterChange(otherFailureCode(error), FileCheck::NewFileFlushDirectory);
  }
  if (temporary.close() != 0) failAfterChange(writeFailureCode(errno), FileCheck::NewFileClose);
  if (backup != nullptr) backup->finishRoom();  // 6.
  return Outcome::Saved;                        // 7. with `temporary`
}

// What the file `old` holds, which a backup keeps: none is due where it is
// the record this run saved there last (`backup` is then null).
void lookAtWhatTheFileHolds(FileSystem& fs, const SaveTarget& target, const OpenFile& old,
                            NewestBackup*& backup) {
  if (backup == nullptr) return;
  const std::string holds = recordBytesIn(fs, old.file.get(), FileCheck::SaveReadHeld);
  if (target.savedByThisRun && holds == recordBytes(target.lastKnownRecord)) {
    backup = nullptr;
    return;
  }
  backup->lookAt(identityOf(old.status), old.status.st_uid, holds);
}

// The save, with or without keeping the backup. Returns the file that the
// new one replaced, still open (see SaveOutcome::replaced).
Descriptor save(FileSystem& fs, SaveTarget& target, const ScoreRecord& record,
                const DirectoryLock& lock, NewestBackup* backup) {
  if (lock.held() && !target.leftoversRemoved) {
    putRightWhatKilledRunsLeft(fs);
    target.leftoversRemoved = true;
  }
  const DataFileBeforeSave dataFile = lookAtNameToSave(fs, target);
  switch (chooseSaveMethod(dataFile)) {
    case SaveMethod::RefuseDirectory:
      fail(io_code::kAccessDenied, FileCheck::SaveNameIsDirectory);
    case SaveMethod::RefuseReplaced:
      fail(io_code::kFileReplaced, FileCheck::SaveNameReplaced);
    case SaveMethod::NewFile:
      // Deleted: the record last known is all that is left of the file.
      if (backup != nullptr && (!target.file || target.savedByThisRun)) backup = nullptr;
      if (backup != nullptr) {
        backup->lookAt(std::nullopt, target.fileOwner, recordBytes(target.lastKnownRecord));
      }
      saveThroughNewFile(fs, target, record, nullptr, lock, backup, /*inPlace=*/false);
      return {};
    case SaveMethod::InPlace: {
      OpenFile old = dataFile.name == NameLeadsTo::LinkedFile ? openLinkedFile(fs, target)
                                                              : openLoadedFile(fs, target);
      lookAtWhatTheFileHolds(fs, target, old, backup);
      saveInPlace(fs, target, record, std::move(old), backup);
      return {};
    }
    case SaveMethod::ThroughTemporary: {
      OpenFile old = openLoadedFile(fs, target);
      lookAtWhatTheFileHolds(fs, target, old, backup);
      if (saveThroughNewFile(fs, target, record, &old, lock, backup, dataFile.mayWriteInPlace()) ==
          Outcome::Saved) {
        return std::move(old.file);
      }
      saveInPlace(fs, target, record, std::move(old), backup);
      return {};
    }
  }
  return {};
}

// --- --undo ---

// Step 2 for --undo: the backup's name still holds the file inspected.
void checkBackup(FileSystem& fs, const BackupState& backup) {
  if (!stillThere(fs, backup.name, backup.status)) {
    fail(io_code::kFileReplaced, FileCheck::UndoChanged);
  }
}

// No data file: the backup takes its free name.
void restore(FileSystem& fs, const BackupState& backup, const DirectoryLock& lock) {
  checkBackup(fs, backup);
  if (const int error = moveToFreeName(fs, backup.name, kScoreFileName); error != 0) {
    if (error == EEXIST) fail(io_code::kFileReplaced, FileCheck::UndoRestore);
    fail(openFailureCode(error, /*creating=*/true), FileCheck::UndoRestore);
  }
  if (const int error = flushDirectory(fs, lock); error != 0) {
    failAfterChange(otherFailureCode(error), FileCheck::UndoFlushDirectory);
  }
}

// The two names swap their files at once. False, with nothing changed,
// where the file system cannot do it.
bool exchangeNames(FileSystem& fs, const BackupState& backup, const struct stat& data,
                   const DirectoryLock& lock) {
  checkBackup(fs, backup);
  if (!stillThere(fs, kScoreFileName, data)) fail(io_code::kFileReplaced, FileCheck::UndoChanged);
  if (fs.exchange(kScoreFileName, backup.name.c_str()) != 0) {
    if (exchangeRecordsAfter(errno)) return false;
    fail(openFailureCode(errno, /*creating=*/true), FileCheck::UndoExchange);
  }
  // Each name must now hold the other's file; where someone changed one in
  // between, the names go back as they were.
  if (!stillThere(fs, kScoreFileName, backup.status) || !stillThere(fs, backup.name, data)) {
    fs.exchange(kScoreFileName, backup.name.c_str());
    fail(io_code::kFileReplaced, FileCheck::UndoExchangedAnother);
  }
  if (const int error = flushDirectory(fs, lock); error != 0) {
    failAfterChange(otherFailureCode(error), FileCheck::UndoFlushDirectory);
  }
  return true;
}

// The backup's record goes into the data file, written in place, and the
// data file's record under the backup's name in a new file with the data
// file's protection: no backup is added or dropped, and the same again
// gives back the start.
void exchangeRecords(FileSystem& fs, const BackupState& backup, const DirectoryLock& lock) {
  LoadedScoreFile data = loadScoreFile(fs, LoadAccess::ReadWrite);
  const LoadedScoreFile taken = loadBackup(backup, LoadAccess::ReadOnly, fs);
  OpenFile file =
      data.target.link ? openLinkedFile(fs, data.target) : openLoadedFile(fs, data.target);
  NameChanges names(fs);
  // 1. The data file's record in a new file for the backup's name.
  TemporaryFile copy(fs, backup.name, kScoreFileName);
  if (const auto failed = makeWholeFile(fs, copy, &file, recordBytes(data.record))) {
    const bool written = failed->step >= NewFileStep::Write;
    fail(newFileFailureCode(*failed),
         written ? FileCheck::UndoCopyWrite : FileCheck::UndoCopyCreate);
  }
  // 2.
  checkBackup(fs, backup);
  // 3. The backup set aside, to go once its record is in the data file.
  if (const int error = names.setAside(backup.name, ""); error != 0) {
    fail(openFailureCode(error, /*creating=*/true), FileCheck::UndoCopyName);
  }
  // 4. The new file under the backup's name, on the disk; then the change.
  if (const int error = names.add(copy); error != 0) {
    fail(error == EEXIST ? io_code::kFileReplaced : openFailureCode(error, /*creating=*/true),
         FileCheck::UndoCopyName);
  }
  if (const int error = flushDirectory(fs, lock); error != 0) {
    fail(otherFailureCode(error), FileCheck::UndoFlushCopy);
  }
  try {
    writeInPlace(fs, std::move(file.file), taken.record);
  } catch (const IoFailure& failure) {
    if (failure.fileChanged()) names.keep();
    throw;
  }
  names.keep();
  // 6.
  names.finish();
}

// What the data file's name denotes (`named` its lstat), for --undo. A
// file of this user's own with other names, in a directory others may
// write in, counts as one of one name: its names are exchanged, never its
// records through the other names (`throughNamesOnly`).
DataAtUndo dataAtUndo(FileSystem& fs, struct stat& named, bool& throughNamesOnly) {
  throughNamesOnly = false;
  if (fs.lstat(kScoreFileName, &named) != 0) {
    if (errno == ENOENT) return DataAtUndo::Nothing;
    fail(openFailureCode(errno, /*creating=*/true), FileCheck::UndoInspect);
  }
  if (S_ISDIR(named.st_mode)) return DataAtUndo::Directory;
  if (S_ISLNK(named.st_mode)) return DataAtUndo::OtherNames;
  if (!S_ISREG(named.st_mode)) return DataAtUndo::NotRegular;
  if (named.st_nlink == 1) return DataAtUndo::OneName;
  const bool ownFile = named.st_uid == fs.geteuid() && named.st_uid != 0;
  throughNamesOnly = ownFile && inSharedDirectory(fs, named.st_uid);
  return throughNamesOnly ? DataAtUndo::OneName : DataAtUndo::OtherNames;
}

}  // namespace

SaveOutcome saveScoreFile(const ScoreRecord& record, SaveTarget& target, const DirectoryLock& lock,
                          FileSystem& fs) {
  return {.replaced = save(fs, target, record, lock, nullptr)};
}

SaveOutcome saveKeepingBackup(const ScoreRecord& record, SaveTarget& target, BackupNeed need,
                              const DirectoryLock& lock, FileSystem& fs) {
  NewestBackup backup(fs, need, lock);
  Descriptor replaced = save(fs, target, record, lock, &backup);
  return {backup.kept(), backup.kept() ? BackupProblem{} : backup.problem(), std::move(replaced)};
}

UndoOutcome undoScoreFile(int number, const DirectoryLock& lock, FileSystem& fs) {
  if (lock.held()) putRightWhatKilledRunsLeft(fs);
  const DataFileAndOwner now = lookAtDataFile(fs);
  const BackupState backup = inspectBackup(number, now.owner, now.file, fs);
  if (backup.kind == BackupState::Missing) throw UndoRefused{true, {backup.name, "does not exist"}};
  if (backup.kind != BackupState::Usable) {
    throw UndoRefused{false, {backup.name, "is " + backup.problem}};
  }
  struct stat named;
  bool throughNamesOnly;
  const DataAtUndo data = dataAtUndo(fs, named, throughNamesOnly);
  const RunUser run{fs.geteuid(), now.owner.value_or(backup.status.st_uid)};
  UndoOutcome outcome{UndoOutcome::Exchanged, backup.name};
  try {
    switch (chooseUndoMethod(data, backup.status.st_uid, run)) {
      case UndoMethod::RefuseDirectory:
        fail(io_code::kAccessDenied, FileCheck::UndoNotRegular);
      case UndoMethod::RefuseNotRegular:
        fail(io_code::kNotRegularFile, FileCheck::UndoNotRegular);
      case UndoMethod::RefuseOthersFiles: {
        const bool othersBackup = backup.status.st_uid != run.user;
        throw UndoRefused{
            false, othersBackup
                       ? othersFile(backup.name, backup.status.st_uid, "takes it back")
                       : othersFile(kScoreFileName, run.dataOwner, "takes its backups back")};
      }
      case UndoMethod::Restore:
        outcome.kind = UndoOutcome::Restored;
        restore(fs, backup, lock);
        return outcome;
      case UndoMethod::Exchange:
        if (exchangeNames(fs, backup, named, lock)) return outcome;
        if (throughNamesOnly) fail(io_code::kSharedLink, FileCheck::UndoSharedLink);
        break;
      case UndoMethod::ExchangeRecords:
        break;
    }
    outcome.kind = UndoOutcome::RecordsExchanged;
    exchangeRecords(fs, backup, lock);
    return outcome;
  } catch (const IoFailure& failure) {
    if (!failure.fileChanged()) throw;
    throw UndoneButFailed{outcome, failure};
  }
}

}  // namespace quimbrel
