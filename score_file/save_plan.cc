#include "score_file/save_plan.h"

#include <cerrno>

namespace quimbrel {

NameNow classifyName(const struct stat& status, const std::optional<std::string>& linkText,
                     const SaveTarget& target) {
  const FileIdentity now = identityOf(status);
  if (S_ISDIR(status.st_mode)) return NameNow::Directory;
  if (S_ISREG(status.st_mode)) {
    return target.file == now ? NameNow::LoadedFile : NameNow::SomethingElse;
  }
  if (S_ISLNK(status.st_mode) && target.link && linkText &&
      *target.link == LinkIdentity{now, *linkText}) {
    return NameNow::LinkedFile;
  }
  return NameNow::SomethingElse;
}

SaveMethod chooseSaveMethod(const SaveFindings& findings) {
  switch (findings.name) {
    case NameNow::Nothing:
      return SaveMethod::NewFile;
    case NameNow::Directory:
      return SaveMethod::RefuseDirectory;
    case NameNow::SomethingElse:
      return SaveMethod::RefuseReplaced;
    case NameNow::LinkedFile:
      // The link stays what the user made it; the file behind it is written.
      return SaveMethod::InPlace;
    case NameNow::LoadedFile:
      // A new file would not be the other names' file, and would belong to
      // this user, not to the old file's owner.
      if (findings.hardLinks > 1 || !findings.keepsOwner) return SaveMethod::InPlace;
      return SaveMethod::ThroughTemporary;
  }
  return SaveMethod::RefuseReplaced;
}

bool inPlaceServesAfter(TemporaryStep step, int error) {
  const bool noSpace = error == ENOSPC || error == EDQUOT;
  const bool notAllowed = error == EPERM || error == EACCES;
  const bool notSupported = error == ENOTSUP || error == EOPNOTSUPP || error == ENOTTY;
  switch (step) {
    case TemporaryStep::Create:
      return noSpace || notAllowed;
    case TemporaryStep::KeepGroup:
      return error == EPERM;
    case TemporaryStep::KeepPermissions:
    case TemporaryStep::KeepAttributes:
    case TemporaryStep::KeepFlags:
      return noSpace || notAllowed || notSupported || error == E2BIG || error == EINVAL;
    case TemporaryStep::Write:
    case TemporaryStep::Flush:
      return noSpace;
    case TemporaryStep::Rename:
      return error == EBUSY || error == EXDEV;
  }
  return false;
}

}  // namespace quimbrel
