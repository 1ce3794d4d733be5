/*
 * Runs the decisions of save_plan.h over tables of findings and expected answers, with no file on
 * disk. statusOf makes up the stat results, and backupState builds on it to make up the history
 * that planTurnover scans. The loops use EXPECT checks, so a row that fails does not stop the rows
 * after it, and each failure prints the row's label or its values.
 */
#include "score_file/save_plan.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace quimbrel {
namespace {

// Fields not set here stay zero. The type goes into st_mode beside the permission bits, because
// S_ISREG and its kin look at the type bits alone; device and inode are what identityOf reads.
struct stat statusOf(mode_t type, dev_t device, ino_t inode) {
  struct stat status = {};
  status.st_mode = type | 0644;
  status.st_dev = device;
  status.st_ino = inode;
  return status;
}

TEST(ClassifyName, TellsTheLoadedFileAndTheSameLinkFromAnythingElse) {
  SaveTarget plain;
  plain.file = FileIdentity{1, 10};
  // The copy keeps file {1, 10} and adds the link {1, 20}, so one target can match either as a
  // regular file with inode 10 or as a link with inode 20 and the same text.
  SaveTarget linked = plain;
  linked.link = LinkIdentity{{1, 20}, "game/quimbrel.dat"};
  const std::string sameText = "game/quimbrel.dat";
  const std::string otherText = "/etc/passwd";
  const struct {
    const char* what;
    // A reference, so that rows share plain and linked. The SaveTarget{} written in the last row
    // lives as long as cases does, since brace initialization of an aggregate extends the life of
    // a temporary bound to a reference member.
    const SaveTarget& target;
    struct stat status;
    std::optional<std::string> text;
    NameLeadsTo expected;
  } cases[] = {
      {"the loaded file", plain, statusOf(S_IFREG, 1, 10), {}, NameLeadsTo::LoadedFile},
      {"another file", plain, statusOf(S_IFREG, 1, 11), {}, NameLeadsTo::SomethingElse},
      {"same inode, other device", plain, statusOf(S_IFREG, 2, 10), {}, NameLeadsTo::SomethingElse},
      {"a link put there", plain, statusOf(S_IFLNK, 1, 20), sameText, NameLeadsTo::SomethingElse},
      {"a FIFO", plain, statusOf(S_IFIFO, 1, 10), {}, NameLeadsTo::SomethingElse},
      {"a device", plain, statusOf(S_IFBLK, 1, 10), {}, NameLeadsTo::SomethingElse},
      {"a directory", plain, statusOf(S_IFDIR, 1, 10), {}, NameLeadsTo::Directory},
      {"the same link", linked, statusOf(S_IFLNK, 1, 20), sameText, NameLeadsTo::LinkedFile},
      {"a new link, same text", linked, statusOf(S_IFLNK, 1, 21), sameText,
       NameLeadsTo::SomethingElse},
      {"the link, other text", linked, statusOf(S_IFLNK, 1, 20), otherText,
       NameLeadsTo::SomethingElse},
      {"the loaded file, without its link",
       linked,
       statusOf(S_IFREG, 1, 10),
       {},
       NameLeadsTo::LoadedFile},
      {"nothing was loaded",
       SaveTarget{},
       statusOf(S_IFREG, 1, 10),
       {},
       NameLeadsTo::SomethingElse},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(classifyName(c.status, c.text, c.target), c.expected) << c.what;
  }
}

TEST(ChooseSaveMethod, ReplacesOnlyAFileOfThisUserWithOneName) {
  const struct {
    // The rows give name, hardLinks and keepsOwner; sharedDirectory keeps its default, false. A
    // loaded file with 2 links therefore passes mayWriteInPlace() and is expected InPlace, while
    // the same file with 1 link goes through a temporary.
    DataFileBeforeSave findings;
    SaveMethod expected;
  } cases[] = {
      {{NameLeadsTo::LoadedFile, 1, true}, SaveMethod::ThroughTemporary},
      {{NameLeadsTo::LoadedFile, 2, true}, SaveMethod::InPlace},
      {{NameLeadsTo::LoadedFile, 1, false}, SaveMethod::InPlace},
      {{NameLeadsTo::LinkedFile, 1, true}, SaveMethod::InPlace},
      {{NameLeadsTo::Nothing, 1, true}, SaveMethod::NewFile},
      {{NameLeadsTo::Directory, 1, true}, SaveMethod::RefuseDirectory},
      {{NameLeadsTo::SomethingElse, 1, true}, SaveMethod::RefuseReplaced},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chooseSaveMethod(c.findings), c.expected)
        << static_cast<int>(c.findings.name) << ", " << c.findings.hardLinks << " links, "
        << (c.findings.keepsOwner ? "own" : "another's");
  }
}

TEST(CanWriteInPlaceAfter, OnlyWhereTheOldFileItselfCanStillTakeTheRecord) {
  using S = NewFileStep;
  // The step counts as much as the error: EPERM and EACCES allow writing in place after Create,
  // where only the directory refused a new file, but not after Rename. EIO is false at each step
  // listed with it.
  const struct {
    NewFileStep step;
    int error;
    bool expected;
  } cases[] = {
      {S::Create, EACCES, true},
      {S::Create, EPERM, true},
      {S::Create, ENOSPC, true},
      {S::Create, EDQUOT, true},
      {S::Create, EROFS, false},
      {S::Create, EMFILE, false},
      {S::Create, EIO, false},
      {S::KeepGroup, EPERM, true},
      {S::KeepGroup, EIO, false},
      {S::KeepPermissions, EPERM, true},
      {S::KeepPermissions, ENOTSUP, true},
      {S::KeepPermissions, EIO, false},
      {S::KeepAttributes, ENOSPC, true},
      {S::KeepAttributes, E2BIG, true},
      {S::KeepAttributes, EIO, false},
      {S::KeepFlags, EPERM, true},
      {S::KeepFlags, EIO, false},
      {S::Write, ENOSPC, true},
      {S::Write, EDQUOT, true},
      {S::Write, EFBIG, false},
      {S::Write, EIO, false},
      {S::Flush, ENOSPC, true},
      {S::Flush, EIO, false},
      {S::Rename, EBUSY, true},
      {S::Rename, EXDEV, true},
      {S::Rename, EACCES, false},
      {S::Rename, EPERM, false},
      {S::Rename, EIO, false},
  };
  // The step is printed as its position in NewFileStep, counted from 0, because an enum class has
  // no stream output of its own: a failed Write shows as step 6.
  for (const auto& c : cases) {
    EXPECT_EQ(canWriteInPlaceAfter(c.step, c.error), c.expected)
        << "step " << static_cast<int>(c.step) << ", errno " << c.error;
  }
}

// An inode of 0 asks for one derived from the number: backup 3 gets 103, so the backups differ
// from each other and from the loaded file's inode 7 unless a row wants them to meet.
BackupState backupState(int number, BackupState::Kind kind, ino_t inode = 0) {
  BackupState state;
  state.number = number;
  state.name = backupName(number);
  state.kind = kind;
  state.status = statusOf(S_IFREG, 1, inode == 0 ? 100 + static_cast<ino_t>(number) : inode);
  // Worded without a verb, because planTurnover puts "is " before it: the row expects "is a
  // directory, not a file".
  if (kind == BackupState::Refused) state.problem = "a directory, not a file";
  return state;
}

TEST(PlanTurnover, MakesRoomUpToTheFirstFreeNumberOrSetsTheOldestAside) {
  using K = BackupState::Kind;
  // Fills all numbers as Missing, then overwrites the first ones from kinds, which may hold at
  // most kBackupCount entries. loadedAt is a backup number counted from 1; that backup gets inode
  // 7. Its default 0 matches no number, so then no backup is the loaded file.
  const auto history = [](std::initializer_list<K> kinds, ino_t loadedAt = 0) {
    std::array<BackupState, kBackupCount> all;
    int number = 1;
    for (; number <= kBackupCount; ++number) all[number - 1] = backupState(number, K::Missing);
    number = 1;
    for (const K kind : kinds) {
      all[number - 1] = backupState(number, kind, number == static_cast<int>(loadedAt) ? 7 : 0);
      ++number;
    }
    return all;
  };
  // Device 1 is the one backupState gives its files, so a backup with inode 7 compares equal to
  // this and planTurnover must refuse it.
  const FileIdentity loaded{1, 7};
  const RunUser own{1000, 1000};
  const struct {
    const char* what;
    std::array<BackupState, kBackupCount> history;
    RunUser run;
    int firstFree;
    bool setAside;
    std::optional<BackupProblem> problem;
  } cases[] = {
      {"none yet", history({}), own, 1, false, {}},
      {"two", history({K::Usable, K::Short}), own, 3, false, {}},
      {"a gap after one", history({K::Usable, K::Missing, K::Usable}), own, 2, false, {}},
      {"all ten",
       history({K::Usable, K::Usable, K::Usable, K::Usable, K::Usable, K::Usable, K::Usable,
                K::Usable, K::Usable, K::Short}),
       own,
       kBackupCount,
       true,
       {}},
      {"refused before the free number", history({K::Usable, K::Refused}), own, 1, false,
       BackupProblem{backupName(2), "is a directory, not a file"}},
      {"refused behind the free number", history({K::Missing, K::Refused}), own, 1, false, {}},
      {"the loaded file among them", history({K::Usable, K::Usable}, 2), own, 1, false,
       BackupProblem{backupName(2), "is the data file itself: quimbrel.dat leads to it"}},
      {"another user's data file", history({}), RunUser{1000, 1001}, 1, false,
       BackupProblem{"quimbrel.dat", "belongs to another user"}},
      {"root, a pupil's data file", history({K::Usable}), RunUser{0, 1001}, 2, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TurnoverPlan plan = planTurnover(c.history, loaded, c.run);
    EXPECT_EQ(plan.problem, c.problem);
    // A plan with a problem has no room to check, so the 1 and false in the refusing rows only
    // fill their places.
    if (c.problem) continue;
    EXPECT_EQ(plan.firstFree, c.firstFree);
    EXPECT_EQ(plan.setAsideOldest, c.setAside);
  }
}

TEST(ChooseUndoMethod, ExchangesNamesOnlyForOneNameOfTheBackupsOwner) {
  using D = DataAtUndo;
  using M = UndoMethod;
  // run is {user, dataOwner}. The two OneName rows for root show the rule: backup owner 1001 with
  // data owner 1001 swaps names, while backup owner 0 with data owner 1001 exchanges records. In
  // the refused Nothing row it is the backup's owner, 1001 against user 1000, that decides, as the
  // data owner is not compared there.
  const struct {
    DataAtUndo data;
    uid_t backupOwner;
    RunUser run;
    UndoMethod expected;
  } cases[] = {
      {D::OneName, 1000, {1000, 1000}, M::Exchange},
      {D::Nothing, 1000, {1000, 1000}, M::Restore},
      {D::OtherNames, 1000, {1000, 1000}, M::ExchangeRecords},
      {D::Directory, 1000, {1000, 1000}, M::RefuseDirectory},
      {D::NotRegular, 1000, {1000, 1000}, M::RefuseNotRegular},
      // A user other than root: only their own backup into their own file.
      {D::OneName, 1001, {1000, 1000}, M::RefuseOthersFiles},
      {D::OneName, 1000, {1000, 1001}, M::RefuseOthersFiles},
      {D::Nothing, 1001, {1000, 1001}, M::RefuseOthersFiles},
      // Root: the names where the owners agree, else the records.
      {D::OneName, 1001, {0, 1001}, M::Exchange},
      {D::OneName, 0, {0, 1001}, M::ExchangeRecords},
      {D::Nothing, 1001, {0, 1001}, M::Restore},
  };
  // The message gives both owners and the user, since the same DataAtUndo stands in several rows
  // and only these numbers tell them apart.
  for (const auto& c : cases) {
    EXPECT_EQ(chooseUndoMethod(c.data, c.backupOwner, c.run), c.expected)
        << static_cast<int>(c.data) << ", backup of " << c.backupOwner << ", run by " << c.run.user
        << " on a file of " << c.run.dataOwner;
  }
}

}  // namespace
}  // namespace quimbrel
