/*
 * Turns findings about names, owners and failed steps into decisions, from the arguments alone. A
 * NameLeadsTo such as classifyName gives is what chooseSaveMethod branches on, and
 * canWriteInPlaceAfter judges a failed step of the way through a new file. planTurnover and
 * chooseUndoMethod decide likewise for the backups, and exchangeRecordsAfter judges a failed
 * exchange of names.
 */
#include "score_file/save_plan.h"

#include <cerrno>

namespace quimbrel {

NameLeadsTo classifyName(const struct stat& status, const std::optional<std::string>& linkText,
                         const SaveTarget& target) {
  const FileIdentity now = identityOf(status);
  if (S_ISDIR(status.st_mode)) return NameLeadsTo::Directory;
  if (S_ISREG(status.st_mode)) {
    return target.file == now ? NameLeadsTo::LoadedFile : NameLeadsTo::SomethingElse;
  }
  // The link's own device and inode must match as well as its text, so a link made anew with the
  // same text is SomethingElse. The file behind the link is not compared here.
  if (S_ISLNK(status.st_mode) && target.link && linkText &&
      *target.link == LinkIdentity{now, *linkText}) {
    return NameLeadsTo::LinkedFile;
  }
  return NameLeadsTo::SomethingElse;
}

SaveMethod chooseSaveMethod(const DataFileBeforeSave& dataFile) {
  switch (dataFile.name) {
    case NameLeadsTo::Nothing:
      return SaveMethod::NewFile;
    case NameLeadsTo::Directory:
      return SaveMethod::RefuseDirectory;
    case NameLeadsTo::SomethingElse:
      return SaveMethod::RefuseReplaced;
    case NameLeadsTo::LinkedFile:
      // The link stays what the user made it; the file behind it is written.
      return SaveMethod::InPlace;
    case NameLeadsTo::LoadedFile:
      // A new file would not be the other names' file, and would belong to
      // this user, not to the old file's owner; but names another user
      // could have made are never written through.
      if (!dataFile.keepsOwner) return SaveMethod::InPlace;
      // Two names in a directory that is not shared mean writing in place, so both go on showing
      // the same record; in a shared one mayWriteInPlace() is false and a new file takes the name.
      if (dataFile.hardLinks > 1 && dataFile.mayWriteInPlace()) return SaveMethod::InPlace;
      return SaveMethod::ThroughTemporary;
  }
  return SaveMethod::RefuseReplaced;
}

bool canWriteInPlaceAfter(NewFileStep step, int error) {
  const bool noSpace = error == ENOSPC || error == EDQUOT;
  const bool notAllowed = error == EPERM || error == EACCES;
  // ENOTSUP and EOPNOTSUPP are the same number on Linux, which comparisons allow but two case
  // labels would not.
  const bool notSupported = error == ENOTSUP || error == EOPNOTSUPP || error == ENOTTY;
  switch (step) {
    case NewFileStep::Create:
      return noSpace || notAllowed;
    case NewFileStep::KeepGroup:
      return error == EPERM;
    case NewFileStep::KeepPermissions:
    case NewFileStep::KeepAttributes:
    case NewFileStep::KeepFlags:
      return noSpace || notAllowed || notSupported || error == E2BIG || error == EINVAL;
    case NewFileStep::Write:
    case NewFileStep::Flush:
      return noSpace;
    case NewFileStep::Rename:
      return error == EBUSY || error == EXDEV;
    case NewFileStep::DefaultMode:
    case NewFileStep::KeepSetIdBits:
      // DefaultMode belongs to a file that replaces none, so there is no old file to fall back on.
      break;
  }
  return false;
}

TurnoverPlan planTurnover(const std::array<BackupState, kBackupCount>& history,
                          std::optional<FileIdentity> loaded, const RunUser& run) {
  TurnoverPlan plan;
  if (!run.root() && run.dataOwner != run.user) {
    plan.othersData = true;
    plan.problem = BackupProblem{kScoreFileName, "belongs to another user"};
    return plan;
  }
  // The scan ends at the first gap, as backups behind it need not move: with 1 usable, 2 missing
  // and 3 refused, firstFree is 2 and the refusal does not count.
  for (const BackupState& backup : history) {
    if (backup.kind == BackupState::Missing) {
      plan.firstFree = backup.number;
      return plan;
    }
    if (backup.kind == BackupState::Refused) {
      plan.problem = BackupProblem{backup.name, "is " + backup.problem};
      return plan;
    }
    if (loaded && identityOf(backup.status) == *loaded) {
      plan.problem = BackupProblem{
          backup.name, std::string("is the data file itself: ") + kScoreFileName + " leads to it"};
      return plan;
    }
  }
  plan.firstFree = kBackupCount;
  plan.setAsideOldest = true;
  return plan;
}

UndoMethod chooseUndoMethod(DataAtUndo data, uid_t backupOwner, const RunUser& run) {
  if (data == DataAtUndo::Directory) return UndoMethod::RefuseDirectory;
  if (data == DataAtUndo::NotRegular) return UndoMethod::RefuseNotRegular;
  // Without a data file its owner has no say: user 1000 may restore their own backup whatever
  // dataOwner holds.
  const bool othersData = data != DataAtUndo::Nothing && run.dataOwner != run.user;
  if (!run.root() && (backupOwner != run.user || othersData)) return UndoMethod::RefuseOthersFiles;
  switch (data) {
    case DataAtUndo::Nothing:
      return UndoMethod::Restore;
    case DataAtUndo::OneName:
      // Swapped names carry their owners along, so root swaps only where both agree; for any other
      // user the check above has already made them equal.
      return run.dataOwner == backupOwner ? UndoMethod::Exchange : UndoMethod::ExchangeRecords;
    case DataAtUndo::OtherNames:
    case DataAtUndo::Directory:
    case DataAtUndo::NotRegular:
      break;
  }
  return UndoMethod::ExchangeRecords;
}

bool exchangeRecordsAfter(int error) {
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EBUSY ||
         error == EXDEV;
}

}  // namespace quimbrel
