// The parts of the transaction that every save and --undo is: the
// directory's lock, the changes of names and their reversal, and what a
// failure at each step leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "run_control/io_failure.h"
#include "score_file/backup_history.h"
#include "score_file/directory_lock.h"
#include "score_file/file_failures.h"
#include "score_file/killed_run.h"
#include "score_file/name_changes.h"
#include "score_file/score_file.h"
#include "score_file/temporary_file.h"
#include "score_file/testing_file_system.h"
#include "score_file/testing_record_image.h"
#include "score_file/testing_saves.h"
#include "score_file/undo.h"
#include "test_support/file_bytes.h"
#include "test_support/scratch_directory.h"
#include "test_support/test_user.h"

namespace quimbrel {
namespace {

namespace fs = std::filesystem;
using quimbrel_testing::directoryEntries;
using quimbrel_testing::fileBytes;
using quimbrel_testing::writeFileBytes;

constexpr const char* kData = "quimbrel.dat";

// Every name in the directory with the bytes it holds.
std::map<std::string, std::string> contents() {
  std::map<std::string, std::string> all;
  for (const std::string& name : directoryEntries(".")) {
    if (!fs::is_directory(name)) all[name] = fileBytes(name);
  }
  return all;
}

// Whether another open file holds the lock on `path`.
bool lockedElsewhere(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return locked;
}

class TransactionTest : public ::testing::Test {
 protected:
  // The data file holds randomImage(1), backup n randomImage(10 + n).
  static void makeHistory(int count) {
    for (const std::string& name : directoryEntries(".")) fs::remove_all(name);
    writeFileBytes(kData, bytesOf(randomImage(1)));
    for (int number = 1; number <= count; ++number) {
      writeFileBytes(backupName(number), bytesOf(randomImage(10 + static_cast<uint32_t>(number))));
    }
  }

  // The first save of a cleaning: randomImage(2) over the file as loaded.
  static SaveOutcome clean(BackupNeed need, FileSystem& fileSystem) {
    LoadedScoreFile loaded = loadScoreFile(fileSystem);
    return keepBackupUnderLock(recordOf(randomImage(2)), loaded.target, need, fileSystem);
  }

  quimbrel_testing::ScratchWorkingDirectory scratch_{"transaction"};
};

// Another run holds the directory: the run waits for it, a few seconds in
// all, then fails with 153 and changes nothing.
TEST_F(TransactionTest, ALockHeldByAnotherRunIsWaitedForThenRefused) {
  const int other = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  TestingFileSystem fileSystem;
  try {
    const DirectoryLock lock(fileSystem);
    ADD_FAILURE() << "locked a directory another run holds";
  } catch (const IoFailure& failure) {
    EXPECT_EQ(failure.code(), io_code::kDirectoryBusy);
    EXPECT_EQ(failure.location(), locationOf(FileCheck::DirectoryBusy));
  }
  EXPECT_EQ(fileSystem.pausedMilliseconds(), kLockWaitMilliseconds);
  EXPECT_TRUE(fileSystem.openDescriptors().empty());
  ::close(other);
  const DirectoryLock lock(fileSystem);
  EXPECT_TRUE(lock.held());
}

// A directory that cannot be read, or a file system without locks, gives no
// lock, and the run goes on; any other failure of the lock is one.
TEST_F(TransactionTest, WithoutLocksTheRunGoesOnUnlocked) {
  const struct {
    const char* what;
    FsFault fault;
    bool opened;
  } cases[] = {
      {"a directory that may be written, not read", failing(FsCall::Open, EACCES, 1, "."), false},
      {"no locks here", failing(FsCall::Flock, ENOLCK), true},
      {"no locks on a directory (NFS)", failing(FsCall::Flock, EBADF), true},
      {"no flock at all", failing(FsCall::Flock, EOPNOTSUPP), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestingFileSystem fileSystem({c.fault});
    const DirectoryLock lock(fileSystem);
    EXPECT_FALSE(lock.held());
    EXPECT_EQ(lock.directory() >= 0, c.opened);
  }
  TestingFileSystem failingLock({failing(FsCall::Flock, EIO)});
  EXPECT_THROW(DirectoryLock{failingLock}, IoFailure);
}

// Where the data file's name leads to a file that other directories may
// reach (a symbolic link, other names), the lock takes that file too, after
// the directory, and holds it to its end; another run's lock on the file
// is waited for, then refused like the directory's.
TEST_F(TransactionTest, AFileReachedFromOtherDirectoriesIsLockedAfterTheDirectory) {
  ASSERT_EQ(::mkdir("game", 0755), 0);
  writeFileBytes("game/real.dat", bytesOf(randomImage(1)));
  ASSERT_EQ(::symlink("game/real.dat", kData), 0);
  {
    TestingFileSystem fileSystem;
    bool directoryFirst = false;
    fileSystem.before(FsCall::Flock, kData, [&] { directoryFirst = lockedElsewhere("."); });
    const DirectoryLock lock(fileSystem);
    EXPECT_TRUE(directoryFirst) << "the file was locked before the directory";
    EXPECT_TRUE(lockedElsewhere("game/real.dat"));
    EXPECT_EQ(fileSystem.calls(FsCall::Flock, kData), 1);
  }
  EXPECT_FALSE(lockedElsewhere("game/real.dat")) << "the lock outlived the run";

  const int other = ::open("game/real.dat", O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  TestingFileSystem fileSystem;
  try {
    const DirectoryLock lock(fileSystem);
    ADD_FAILURE() << "locked a file another run holds";
  } catch (const IoFailure& failure) {
    EXPECT_EQ(failure.code(), io_code::kDirectoryBusy);
    EXPECT_EQ(failure.location(), locationOf(FileCheck::DataFileBusy));
  }
  EXPECT_EQ(fileSystem.pausedMilliseconds(), kLockWaitMilliseconds);
  EXPECT_TRUE(fileSystem.openDescriptors().empty());
  EXPECT_FALSE(lockedElsewhere(".")) << "the directory stayed locked after the refusal";
  ::close(other);
}

// A data file with no other name is locked too, and the file locked is
// the one the name leads to once the lock is held: where another run
// replaced the file while this one waited, the new file is locked in its
// turn; a name that goes on leading elsewhere is refused after the same
// wait.
TEST_F(TransactionTest, TheFileLockedIsTheOneTheNameLeadsToOnceLocked) {
  writeFileBytes(kData, bytesOf(randomImage(1)));
  const auto replace = [] {
    writeFileBytes("new.dat", bytesOf(randomImage(2)));
    ASSERT_EQ(::rename("new.dat", kData), 0);
  };
  {
    TestingFileSystem fileSystem;
    const DirectoryLock lock(fileSystem);
    EXPECT_TRUE(lockedElsewhere(kData)) << "a file of one name is not locked";
  }
  {
    TestingFileSystem fileSystem;
    fileSystem.before(FsCall::Stat, kData, [&] {
      ASSERT_EQ(::link(kData, "replaced.dat"), 0);
      replace();
    });
    const DirectoryLock lock(fileSystem);
    EXPECT_TRUE(lockedElsewhere(kData)) << "the new file is not locked";
    EXPECT_FALSE(lockedElsewhere("replaced.dat")) << "the replaced file stayed locked";
  }
  TestingFileSystem fileSystem;
  fileSystem.before(FsCall::Stat, kData, replace, TestingFileSystem::kEveryCall);
  try {
    const DirectoryLock lock(fileSystem);
    ADD_FAILURE() << "locked a file whose name leads elsewhere";
  } catch (const IoFailure& failure) {
    EXPECT_EQ(failure.code(), io_code::kDirectoryBusy);
    EXPECT_EQ(failure.location(), locationOf(FileCheck::DataFileBusy));
  }
  EXPECT_EQ(fileSystem.pausedMilliseconds(), kLockWaitMilliseconds);
  EXPECT_TRUE(fileSystem.openDescriptors().empty());
}

// The steps of a change of names are undone newest first, and only until
// the change is kept; once it is, a set-aside file takes its new name, or
// goes.
TEST_F(TransactionTest, NamesChangedAreChangedBackUnlessKept) {
  for (const bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "kept" : "rolled back");
    for (const std::string& name : directoryEntries(".")) fs::remove_all(name);
    writeFileBytes("a", "A");
    writeFileBytes("b", "B");
    writeFileBytes("c", "C");
    writeFileBytes("x", "X");
    {
      NameChanges names(systemFileSystem());
      ASSERT_EQ(names.setAside("c", "d"), 0);
      ASSERT_EQ(names.setAside("x", ""), 0);
      ASSERT_EQ(names.move("b", "c"), 0);
      ASSERT_EQ(names.move("a", "b"), 0);
      ASSERT_EQ(names.link("b", "a"), 0);
      EXPECT_EQ(names.move("a", "c"), EEXIST) << "a move replaced a name";
      if (kept) {
        names.keep();
        names.finish();
      }
    }
    const std::map<std::string, std::string> expected =
        kept ? std::map<std::string, std::string>{{"a", "A"}, {"b", "A"}, {"c", "B"}, {"d", "C"}}
             : std::map<std::string, std::string>{{"a", "A"}, {"b", "B"}, {"c", "C"}, {"x", "X"}};
    EXPECT_EQ(contents(), expected);
  }
}

// Where renameat2 takes no flags (NFS, CIFS), a look and a plain rename
// take only a free name.
TEST_F(TransactionTest, WithoutRenameFlagsOnlyAFreeNameIsTaken) {
  writeFileBytes("a", "A");
  writeFileBytes("b", "B");
  TestingFileSystem fileSystem(
      {failing(FsCall::RenameNoReplace, EINVAL, TestingFileSystem::kEveryCall)});
  EXPECT_EQ(moveToFreeName(fileSystem, "a", "b"), EEXIST);
  EXPECT_EQ(moveToFreeName(fileSystem, "a", "c"), 0);
  EXPECT_EQ(contents(), (std::map<std::string, std::string>{{"b", "B"}, {"c", "A"}}));
}

// The same for the whole history: it turns, and --undo takes its backups
// back, with neither flag.
TEST_F(TransactionTest, WithoutRenameFlagsTheHistoryTurnsAndIsUndone) {
  makeHistory(kBackupCount);
  const auto noFlags = [] {
    return TestingFileSystem(
        {failing(FsCall::RenameNoReplace, EINVAL, TestingFileSystem::kEveryCall),
         failing(FsCall::Exchange, EINVAL, TestingFileSystem::kEveryCall)});
  };
  TestingFileSystem fileSystem = noFlags();
  EXPECT_TRUE(clean(BackupNeed::Required, fileSystem).backupKept);
  EXPECT_EQ(fileBytes(backupName(1)), bytesOf(randomImage(1)));
  EXPECT_EQ(fileBytes(backupName(kBackupCount)), bytesOf(randomImage(10 + kBackupCount - 1)));
  for (int round = 0; round < 2; ++round) {
    TestingFileSystem again = noFlags();
    const DirectoryLock lock(again);
    EXPECT_EQ(undoScoreFile(3, lock, again).kind, UndoOutcome::RecordsExchanged);
  }
  EXPECT_EQ(fileBytes(kData), bytesOf(randomImage(2)));
  EXPECT_EQ(fileBytes(backupName(3)), bytesOf(randomImage(12)));
  EXPECT_EQ(directoryEntries(".").size(), 1u + kBackupCount);
}

// A failure once room has been made, before the change, puts every name
// back: the oldest backup too, and nothing is left behind.
TEST_F(TransactionTest, AFailureBeforeTheChangePutsEveryNameBack) {
  const struct {
    const char* what;
    bool inPlace;
    std::vector<FsFault> faults;
  } cases[] = {
      {"the look at what the file holds", false, {failing(FsCall::Pread, EIO, 1, kData)}},
      {"the exchange with the data file",
       false,
       {failing(FsCall::Exchange, EIO, 1, ".quimbrel.dat.*")}},
      {"the rename over the data file, without rename flags",
       false,
       {failing(FsCall::Exchange, EINVAL, 1, ".quimbrel.dat.*"),
        failing(FsCall::Rename, EIO, 1, ".quimbrel.dat.*")}},
      {"the write in place", true, {failing(FsCall::Pwrite, EIO, 1, kData)}},
      {"the write in place, for want of room", true, {failing(FsCall::Pwrite, ENOSPC, 1, kData)}},
      {"the flush in place", true, {failing(FsCall::Fsync, EIO, 1, kData)}},
      {"the space reserved in place", true, {failing(FsCall::Fallocate, ENOSPC, 1, kData)}},
      {"the directory's flush before the write in place",
       true,
       {failing(FsCall::Fsync, EIO, 1, ".")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    makeHistory(kBackupCount);
    if (c.inPlace) fs::create_hard_link(kData, "twin");
    const auto before = contents();
    TestingFileSystem fileSystem(c.faults);
    try {
      clean(BackupNeed::Required, fileSystem);
      ADD_FAILURE() << "no failure";
    } catch (const IoFailure& failure) {
      EXPECT_FALSE(failure.fileChanged());
    } catch (const BackupNotKept&) {
    }
    EXPECT_TRUE(fileSystem.allFaultsHit());
    EXPECT_TRUE(contents() == before) << "a name holds another file than before";
    EXPECT_TRUE(fileSystem.openDescriptors().empty());
  }
}

// A failure once the new record has the data file's name says that the
// file was changed; the change and the history's turnover stand, and the
// oldest, not yet dropped, goes with the next run's put-right.
TEST_F(TransactionTest, AFailureAfterTheChangeSaysSoAndTheChangeStands) {
  const struct {
    const char* what;
    bool inPlace;
    FsFault fault;
  } cases[] = {
      {"the directory's flush", false, failing(FsCall::Fsync, EIO, 1, ".")},
      {"the new file's close", false, failing(FsCall::Close, EIO, 1, ".quimbrel.dat.*")},
      {"the close in place", true, failing(FsCall::Close, EIO, 2, kData)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    makeHistory(kBackupCount);
    if (c.inPlace) fs::create_hard_link(kData, "twin");
    TestingFileSystem fileSystem({c.fault});
    try {
      clean(BackupNeed::Required, fileSystem);
      ADD_FAILURE() << "no failure";
    } catch (const IoFailure& failure) {
      EXPECT_TRUE(failure.fileChanged());
    }
    EXPECT_TRUE(fileSystem.allFaultsHit());
    EXPECT_EQ(fileBytes(kData), bytesOf(randomImage(2)));
    EXPECT_EQ(fileBytes(backupName(1)), bytesOf(randomImage(1)));
    for (int number = 2; number <= kBackupCount; ++number) {
      EXPECT_EQ(fileBytes(backupName(number)), bytesOf(randomImage(10 + number - 1))) << number;
    }
    TestingFileSystem next;
    LoadedScoreFile loaded = loadScoreFile(next);
    saveUnderLock(loaded.record, loaded.target, next);
    EXPECT_EQ(directoryEntries(".").size(), 1u + kBackupCount + (c.inPlace ? 1 : 0));
  }
}

// The file may have been changed since the load by another run of this
// program (the menu holds the lock only while it saves; the file behind a
// link, or with other names, may be another directory's data file too,
// locked there) or by another program. The save writes the run's record
// over it, but keeps what it found as the newest backup, so that the other
// record is in a file still; so does a later save of the run.
TEST_F(TransactionTest, ASaveKeepsWhatAnotherRunWroteSinceTheLoad) {
  for (const bool throughLink : {false, true}) {
    SCOPED_TRACE(throughLink ? "written in place, through a link"
                             : "written in place, a second name");
    for (const std::string& name : directoryEntries(".")) fs::remove_all(name);
    const std::string real = throughLink ? "game/real.dat" : kData;
    if (throughLink) {
      fs::create_directory("game");
      fs::create_symlink(real, kData);
    }
    writeFileBytes(real, bytesOf(randomImage(1)));
    if (!throughLink) fs::create_hard_link(kData, "twin");

    LoadedScoreFile menu = loadScoreFile(systemFileSystem());
    for (const uint32_t other : {3u, 5u}) {  // another run, before each of the menu's saves
      LoadedScoreFile run = loadScoreFile(systemFileSystem());
      keepBackupUnderLock(recordOf(randomImage(other)), run.target, BackupNeed::Required);
      EXPECT_TRUE(
          keepBackupUnderLock(recordOf(randomImage(other + 1)), menu.target, BackupNeed::WhereItCan)
              .backupKept);
      EXPECT_EQ(fileBytes(real), bytesOf(randomImage(other + 1)));
      EXPECT_EQ(fileBytes(backupName(1)), bytesOf(randomImage(other)))
          << "the other run's record is not the newest backup";
    }
    // The menu's own record once more: nothing to keep.
    EXPECT_FALSE(keepBackupUnderLock(recordOf(randomImage(7)), menu.target, BackupNeed::Required)
                     .backupKept);
    EXPECT_EQ(fileBytes(backupName(1)), bytesOf(randomImage(5)));
  }
}

// A user other than root keeps no backup of another user's data file: the
// backups are the owner's, and none of them is moved.
TEST_F(TransactionTest, AnotherUsersDataFileKeepsNoBackupOfTheirs) {
  makeHistory(3);
  const auto before = contents();
  TestingFileSystem fileSystem;
  fileSystem.pretendEffectiveUser(::geteuid() == 65533 ? 65532 : 65533);
  try {
    clean(BackupNeed::Required, fileSystem);
    ADD_FAILURE() << "kept a backup of another user's file";
  } catch (const BackupNotKept& notKept) {
    EXPECT_EQ(notKept.problem.name, kData);
    EXPECT_TRUE(notKept.problem.problem.starts_with("belongs to ")) << notKept.problem.problem;
  }
  EXPECT_EQ(contents(), before);
  const SaveOutcome outcome = clean(BackupNeed::WhereItCan, fileSystem);
  EXPECT_FALSE(outcome.backupKept);
  auto after = before;
  after[kData] = bytesOf(randomImage(2));
  EXPECT_EQ(contents(), after);
}

// Someone gives the data file's name to a file of their own between the
// last check and the exchange: the exchange brings that file back, which
// gets its name back untouched, and the save fails with every name as it
// was, no backup claiming the record.
TEST_F(TransactionTest, AnotherFileGivenTheNameJustBeforeTheExchangeGetsItBack) {
  const std::string theirs = bytesOf(randomImage(60));
  const struct {
    const char* what;
    std::vector<FsFault> faults;
    bool root;  // the loaded file given to another user: only root can
  } cases[] = {
      {"the loaded file as the newest backup", {}, false},
      {"a copy as the newest backup", {failing(FsCall::Link, EPERM)}, false},
      {"the loaded file with another owner", {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.root && !quimbrel_testing::runningAsRoot()) continue;
    makeHistory(3);
    auto before = contents();
    TestingFileSystem fileSystem(c.faults);
    struct stat other {};
    fileSystem.before(FsCall::Exchange, ".quimbrel.dat.*", [&] {
      if (c.root) {
        ASSERT_EQ(::chown(kData, quimbrel_testing::kNobody, quimbrel_testing::kNogroup), 0);
        return;
      }
      fs::rename(kData, "moved");
      writeFileBytes(kData, theirs);
      ::lstat(kData, &other);
    });
    try {
      clean(BackupNeed::Required, fileSystem);
      ADD_FAILURE() << "no failure";
    } catch (const IoFailure& failure) {
      EXPECT_EQ(failure.code(), io_code::kFileReplaced);
      EXPECT_EQ(failure.location(), locationOf(FileCheck::SaveExchangedAnother));
      EXPECT_FALSE(failure.fileChanged());
    }
    EXPECT_EQ(fileSystem.calls(FsCall::Exchange), 2) << "exchanged and back";
    if (!c.root) {
      struct stat now {};
      ASSERT_EQ(::lstat(kData, &now), 0);
      EXPECT_EQ(now.st_ino, other.st_ino);
      EXPECT_EQ(now.st_mtim.tv_nsec, other.st_mtim.tv_nsec);
      before["moved"] = before[kData];
      before[kData] = theirs;
    }
    EXPECT_TRUE(contents() == before) << "a name holds another file than before";
    EXPECT_TRUE(fileSystem.openDescriptors().empty());
  }
}

// The names cannot go back: the other file stays, untouched, under the
// temporary name, and the failure says that the change is made.
TEST_F(TransactionTest, AnotherFileThatCannotGetTheNameBackIsLeftAlone) {
  makeHistory(1);
  const std::string theirs = bytesOf(randomImage(60));
  TestingFileSystem fileSystem({failing(FsCall::Exchange, EIO, 2)});
  fileSystem.before(FsCall::Exchange, ".quimbrel.dat.*", [&] {
    fs::rename(kData, "moved");
    writeFileBytes(kData, theirs);
  });
  try {
    clean(BackupNeed::Required, fileSystem);
    ADD_FAILURE() << "no failure";
  } catch (const IoFailure& failure) {
    EXPECT_EQ(failure.code(), io_code::kFileReplaced);
    EXPECT_EQ(failure.location(), locationOf(FileCheck::SaveExchangedAnother));
    EXPECT_TRUE(failure.fileChanged());
  }
  EXPECT_EQ(fileBytes(kData), bytesOf(randomImage(2)));
  EXPECT_EQ(fileBytes("moved"), bytesOf(randomImage(1)));
  int others = 0;
  for (const std::string& name : directoryEntries(".")) {
    if (isTemporaryFileName(name, kData)) others += fileBytes(name) == theirs ? 1 : 100;
  }
  EXPECT_EQ(others, 1) << "the other file is not alone under a temporary name";
}

// The saved file's temporary name, which the exchange gave to the loaded
// file, goes last; where it cannot, the save stands and the next run
// removes it.
TEST_F(TransactionTest, TheLoadedFilesSecondNameGoesThisRunOrTheNext) {
  for (const bool removed : {true, false}) {
    SCOPED_TRACE(removed ? "removed" : "left");
    makeHistory(2);
    TestingFileSystem fileSystem;
    if (!removed) fileSystem.add(failing(FsCall::Unlink, EIO, 1, ".quimbrel.dat.*"));
    EXPECT_TRUE(clean(BackupNeed::Required, fileSystem).backupKept);
    EXPECT_EQ(fileBytes(kData), bytesOf(randomImage(2)));
    EXPECT_EQ(fileBytes(backupName(1)), bytesOf(randomImage(1)));
    EXPECT_EQ(fileBytes(backupName(3)), bytesOf(randomImage(12)));
    std::vector<std::string> left;
    for (const std::string& name : directoryEntries(".")) {
      if (isTemporaryFileName(name, kData)) left.push_back(name);
    }
    ASSERT_EQ(left.size(), removed ? 0u : 1u);
    if (removed) continue;
    EXPECT_EQ(fileBytes(left[0]), bytesOf(randomImage(1)));
    const auto kept = [&] {
      auto all = contents();
      all.erase(left[0]);
      return all;
    }();
    TestingFileSystem next;
    putRightWhatKilledRunsLeft(next);
    EXPECT_EQ(contents(), kept);
  }
}

}  // namespace
}  // namespace quimbrel
