/*
 * Checks the three decisions of a save as plain tables of input and expected answer. No file is
 * made: statusOf builds the lstat results by hand, and errno values are passed in as numbers. Each
 * test walks its table with EXPECT_EQ, so one wrong row is reported and the rows after it still
 * run.
 */
#include "score_file/save_plan.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace quimbrel {
namespace {

// Fills just what classifyName reads, the type and the identity; the 0644 bits have no part in the
// answer, and the link count stays 0.
struct stat statusOf(mode_t type, dev_t device, ino_t inode) {
  struct stat status = {};
  status.st_mode = type | 0644;
  status.st_dev = device;
  status.st_ino = inode;
  return status;
}

// Device 1, inode 10 is the loaded file throughout, and inode 20 the link that led to it. The
// FIFO, the device and the directory carry inode 10 as well, which shows that the type is judged
// along with the identity.
TEST(ClassifyName, TellsTheLoadedFileAndTheSameLinkFromAnythingElse) {
  SaveTarget plain;
  plain.file = FileIdentity{1, 10};
  SaveTarget linked = plain;
  // Built on a copy of plain, so both a link and a loaded file are remembered. A regular file 1,
  // 10 under the name is therefore still LoadedFile, even though the link is gone.
  linked.link = LinkIdentity{{1, 20}, "game/quimbrel.dat"};
  const std::string sameText = "game/quimbrel.dat";
  const std::string otherText = "/etc/passwd";
  const struct {
    const char* what;
    // A reference, so plain and linked must outlive the table; the SaveTarget{} of the last row is
    // bound in the braces and lives as long as the table does.
    const SaveTarget& target;
    struct stat status;
    std::optional<std::string> text;
    NameAtSave expected;
  } cases[] = {
      {"the loaded file", plain, statusOf(S_IFREG, 1, 10), {}, NameAtSave::LoadedFile},
      {"another file", plain, statusOf(S_IFREG, 1, 11), {}, NameAtSave::SomethingElse},
      {"same inode, other device", plain, statusOf(S_IFREG, 2, 10), {}, NameAtSave::SomethingElse},
      {"a link put there", plain, statusOf(S_IFLNK, 1, 20), sameText, NameAtSave::SomethingElse},
      {"a FIFO", plain, statusOf(S_IFIFO, 1, 10), {}, NameAtSave::SomethingElse},
      {"a device", plain, statusOf(S_IFBLK, 1, 10), {}, NameAtSave::SomethingElse},
      {"a directory", plain, statusOf(S_IFDIR, 1, 10), {}, NameAtSave::Directory},
      {"the same link", linked, statusOf(S_IFLNK, 1, 20), sameText, NameAtSave::LinkedFile},
      {"a new link, same text", linked, statusOf(S_IFLNK, 1, 21), sameText,
       NameAtSave::SomethingElse},
      {"the link, other text", linked, statusOf(S_IFLNK, 1, 20), otherText,
       NameAtSave::SomethingElse},
      {"the loaded file, without its link",
       linked,
       statusOf(S_IFREG, 1, 10),
       {},
       NameAtSave::LoadedFile},
      {"nothing was loaded", SaveTarget{}, statusOf(S_IFREG, 1, 10), {}, NameAtSave::SomethingElse},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(classifyName(c.status, c.text, c.target), c.expected) << c.what;
  }
}

// The findings stand in the order name, hardLinks, keepsOwner. The first three rows change one
// fact at a time: 1 link and an owner that can be kept give ThroughTemporary, while 2 links or a
// foreign owner alone give InPlace.
TEST(ChooseSaveMethod, ReplacesOnlyAFileOfThisUserWithOneName) {
  const struct {
    SaveFindings findings;
    SaveMethod expected;
  } cases[] = {
      {{NameAtSave::LoadedFile, 1, true}, SaveMethod::ThroughTemporary},
      {{NameAtSave::LoadedFile, 2, true}, SaveMethod::InPlace},
      {{NameAtSave::LoadedFile, 1, false}, SaveMethod::InPlace},
      {{NameAtSave::LinkedFile, 1, true}, SaveMethod::InPlace},
      {{NameAtSave::Nothing, 1, true}, SaveMethod::NewFile},
      {{NameAtSave::Directory, 1, true}, SaveMethod::RefuseDirectory},
      {{NameAtSave::SomethingElse, 1, true}, SaveMethod::RefuseReplaced},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chooseSaveMethod(c.findings), c.expected)
        << static_cast<int>(c.findings.name) << ", " << c.findings.hardLinks << " links, "
        << (c.findings.keepsOwner ? "own" : "another's");
  }
}

// The same errno can get different answers by step: EACCES passes at Create, where the directory
// takes no new file, but not at Rename. EIO is refused at every step.
TEST(InPlaceServesAfter, OnlyWhereTheOldFileItselfCanStillTakeTheRecord) {
  using S = TemporaryStep;
  const struct {
    TemporaryStep step;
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
  for (const auto& c : cases) {
    // The step is printed by its place in TemporaryStep, counted from 0: a failure at step 7 is
    // Rename.
    EXPECT_EQ(inPlaceServesAfter(c.step, c.error), c.expected)
        << "step " << static_cast<int>(c.step) << ", errno " << c.error;
  }
}

}  // namespace
}  // namespace quimbrel
