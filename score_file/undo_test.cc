#include "score_file/undo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "run_control/io_failure.h"
#include "score_file/backup_history.h"
#include "score_file/directory_lock.h"
#include "score_file/file_failures.h"
#include "score_file/testing_file_system.h"
#include "score_file/testing_record_image.h"
#include "test_support/file_bytes.h"
#include "test_support/scratch_directory.h"

namespace quimbrel {
namespace {

namespace fs = std::filesystem;
using quimbrel_testing::directoryEntries;
using quimbrel_testing::fileBytes;
using quimbrel_testing::writeFileBytes;

constexpr const char* kData = "quimbrel.dat";

// Tells an exchange from a copy: swapped names carry their inodes along, whereas a record written
// anew could show the right bytes under the wrong inode.
ino_t inodeOf(const std::string& name) {
  return quimbrel_testing::statOf(name).st_ino;
}

// --undo=N as a run does it: under the directory's lock.
UndoOutcome undo(int number, FileSystem& fileSystem = systemFileSystem()) {
  const DirectoryLock lock(fileSystem);
  return undoScoreFile(number, lock, fileSystem);
}

// The data file holds randomImage(51), its backups 1 and 2 randomImage(52)
// and randomImage(53).
class UndoTest : public ::testing::Test {
 protected:
  // Also called directly by tests, once they have emptied the directory. The names are relative,
  // which works because scratch_, being a member, is constructed before the first SetUp.
  void SetUp() override {
    writeFileBytes(kData, bytesOf(randomImage(51)));
    writeFileBytes(backupName(1), bytesOf(randomImage(52)));
    writeFileBytes(backupName(2), bytesOf(randomImage(53)));
  }

  quimbrel_testing::ScratchWorkingDirectory scratch_{"undo"};
};

// One exchange of the two names and one flush of the directory: nothing
// is written, and the same command again swaps them back.
TEST_F(UndoTest, ExchangesTheNamesInOneStep) {
  const ino_t data = inodeOf(kData);
  const ino_t backup = inodeOf(kBackupFileName);
  for (int round = 0; round < 2; ++round) {
    TestingFileSystem fileSystem;
    const UndoOutcome outcome = undo(1, fileSystem);
    EXPECT_EQ(outcome.kind, UndoOutcome::Exchanged);
    EXPECT_EQ(outcome.backup, kBackupFileName);
    EXPECT_EQ(fileSystem.calls(FsCall::Exchange), 1);
    EXPECT_EQ(fileSystem.calls(FsCall::Fsync), 1);
    EXPECT_EQ(fileSystem.calls(FsCall::Pwrite) + fileSystem.calls(FsCall::Rename) +
                  fileSystem.calls(FsCall::Link),
              0);
    EXPECT_TRUE(fileSystem.openDescriptors().empty());
    EXPECT_EQ(inodeOf(kData), round == 0 ? backup : data);
    EXPECT_EQ(inodeOf(kBackupFileName), round == 0 ? data : backup);
  }
  EXPECT_EQ(fileBytes(kData), bytesOf(randomImage(51)));
  EXPECT_EQ(fileBytes(backupName(2)), bytesOf(randomImage(53)));
}

TEST_F(UndoTest, AnOlderBackupIsExchangedByItsNumber) {
  undo(2);
  EXPECT_EQ(fileBytes(kData), bytesOf(randomImage(53)));
  EXPECT_EQ(fileBytes(backupName(2)), bytesOf(randomImage(51)));
  EXPECT_EQ(fileBytes(backupName(1)), bytesOf(randomImage(52)));
}

// A data file deleted or emptied by mistake is what a backup is for.
TEST_F(UndoTest, BringsBackAMissingOrEmptiedDataFile) {
  fs::remove(kData);
  EXPECT_EQ(undo(1).kind, UndoOutcome::Restored);
  EXPECT_EQ(fileBytes(kData), bytesOf(randomImage(52)));
  EXPECT_FALSE(fs::exists(kBackupFileName));

  writeFileBytes(kData, "");
  EXPECT_EQ(undo(2).kind, UndoOutcome::Exchanged);
  EXPECT_EQ(fileBytes(kData), bytesOf(randomImage(53)));
  EXPECT_EQ(fileBytes(backupName(2)), "");
}

// Where the names cannot be exchanged (a file system without rename
// flags, a bind mount) or the data file is written in place (a link,
// other names), the records are exchanged instead: the backup's into the
// data file, the data file's under the backup's name. No backup is added
// or dropped, the record the data file held is somewhere at every rename,
// and the same again gives back the start.
TEST_F(UndoTest, WithoutAnExchangeTheRecordsAreExchanged) {
  struct Case {
    const char* what;
    std::vector<FsFault> faults;
    std::function<void()> setUp;
  };
  const Case cases[] = {
      {"no rename flags", {failing(FsCall::Exchange, EINVAL)}, [] {}},
      {"a bind mount", {failing(FsCall::Exchange, EBUSY)}, [] {}},
      {"a link to the file",
       {},
       [] {
         fs::rename(kData, "real.dat");
         fs::create_symlink("real.dat", kData);
       }},
      {"a second name", {}, [] { fs::create_hard_link(kData, "twin.dat"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : directoryEntries(".")) fs::remove(name);
    SetUp();
    c.setUp();
    const auto names = directoryEntries(".");
    for (int round = 0; round < 2; ++round) {
      TestingFileSystem fileSystem(c.faults);
      fileSystem.before(
          FsCall::RenameNoReplace, "",
          [] {
            bool kept = false;
            for (const std::string& name : directoryEntries(".")) {
              kept = kept || fileBytes(name) == bytesOf(randomImage(51));
            }
            EXPECT_TRUE(kept) << "the data file's record is gone";
          },
          TestingFileSystem::kEveryCall);
      EXPECT_EQ(undo(1, fileSystem).kind, UndoOutcome::RecordsExchanged);
      EXPECT_TRUE(fileSystem.allFaultsHit());
      EXPECT_TRUE(fileSystem.openDescriptors().empty());
      const int taken = round == 0 ? 52 : 51;
      EXPECT_EQ(fileBytes(kData), bytesOf(randomImage(taken)));
      EXPECT_EQ(fileBytes(backupName(1)), bytesOf(randomImage(round == 0 ? 51 : 52)));
      EXPECT_EQ(fileBytes(backupName(2)), bytesOf(randomImage(53)));
      EXPECT_EQ(directoryEntries("."), names) << "a backup added or dropped";
      if (fs::exists("twin.dat")) {
        EXPECT_EQ(fileBytes("twin.dat"), bytesOf(randomImage(taken)));
      }
      if (fs::is_symlink(kData)) {
        EXPECT_EQ(fs::read_symlink(kData), "real.dat");
      }
    }
  }
}

TEST_F(UndoTest, RefusesWhatIsNoBackupAndChangesNothing) {
  struct Case {
    const char* what;
    std::function<void()> make;
    bool noBackup;
    BackupProblem problem;
  };
  const std::string newest = kBackupFileName;
  const Case cases[] = {
      {"none", [&] { fs::remove(newest); }, true, {newest, "does not exist"}},
      {"a link",
       [&] {
         fs::remove(newest);
         fs::create_symlink(backupName(2), newest);
       },
       false,
       {newest, "is a symbolic link, not a file"}},
      {"a short file",
       [&] { writeFileBytes(newest, "short"); },
       false,
       {newest, "is 5 bytes long, less than a record"}},
      {"the data file itself",
       [&] {
         fs::remove(kData);
         fs::create_symlink(newest, kData);
       },
       false,
       {newest, "is the data file itself: quimbrel.dat leads to it"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : directoryEntries(".")) fs::remove(name);
    SetUp();
    c.make();
    const auto before = directoryEntries(".");
    const std::string data = fileBytes(kData);
    try {
      undo(1);
      ADD_FAILURE() << "undone";
    } catch (const UndoRefused& refused) {
      EXPECT_EQ(refused.noBackup, c.noBackup);
      EXPECT_EQ(refused.problem, c.problem);
    }
    EXPECT_EQ(directoryEntries("."), before);
    EXPECT_EQ(fileBytes(kData), data);
  }
}

TEST_F(UndoTest, AFailedStepSaysSoAndLeavesEachNameItsFile) {
  struct Case {
    const char* what;
    std::vector<FsFault> faults;
    int16_t code;
  };
  const Case cases[] = {
      {"the exchange fails", {failing(FsCall::Exchange, EIO)}, 1005},
      {"the exchange is refused", {failing(FsCall::Exchange, EPERM)}, 5},
      {"the directory cannot be opened", {failing(FsCall::Open, EMFILE, 1, ".")}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestingFileSystem fileSystem(c.faults);
    try {
      undo(1, fileSystem);
      ADD_FAILURE() << "no failure";
    } catch (const IoFailure& failure) {
      EXPECT_EQ(failure.code(), c.code);
    }
    EXPECT_EQ(fileBytes(kData), bytesOf(randomImage(51)));
    EXPECT_EQ(fileBytes(kBackupFileName), bytesOf(randomImage(52)));
    EXPECT_TRUE(fileSystem.openDescriptors().empty());
  }
  // The flush comes after the exchange, which stands, and the failure
  // says so.
  TestingFileSystem fileSystem({failing(FsCall::Fsync, EIO, 1, ".")});
  try {
    undo(1, fileSystem);
    ADD_FAILURE() << "no failure";
  } catch (const UndoneButFailed& undone) {
    EXPECT_EQ(undone.outcome.kind, UndoOutcome::Exchanged);
    EXPECT_EQ(undone.failure.code(), 1005);
  }
  EXPECT_EQ(fileBytes(kData), bytesOf(randomImage(52)));
  EXPECT_EQ(fileBytes(kBackupFileName), bytesOf(randomImage(51)));
}

// Where the records are exchanged, a failure while the data file's record
// goes into its new file says which step failed and changes nothing.
TEST_F(UndoTest, AFailedCopyOfTheRecordsSaysWhereAndChangesNothing) {
  const std::string copy = ".quimbrel.dat.*";
  const struct {
    const char* what;
    FsFault fault;
    int16_t code;
    FileCheck check;
  } cases[] = {
      {"the create", failing(FsCall::Open, EACCES, 1, copy), 5, FileCheck::UndoCopyCreate},
      {"the protection", failing(FsCall::CopyPermissions, EIO, 1, copy), 1005,
       FileCheck::UndoCopyCreate},
      {"the write", failing(FsCall::Pwrite, ENOSPC, 1, copy), 101, FileCheck::UndoCopyWrite},
      {"the flush", failing(FsCall::Fsync, EIO, 1, copy), 1005, FileCheck::UndoCopyWrite},
  };
  fs::create_hard_link(kData, "twin.dat");
  const auto names = directoryEntries(".");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestingFileSystem fileSystem({c.fault});
    try {
      undo(1, fileSystem);
      ADD_FAILURE() << "no failure";
    } catch (const IoFailure& failure) {
      EXPECT_EQ(failure.code(), c.code);
      EXPECT_EQ(failure.location(), locationOf(c.check));
    }
    EXPECT_TRUE(fileSystem.allFaultsHit());
    EXPECT_EQ(fileBytes(kData), bytesOf(randomImage(51)));
    EXPECT_EQ(fileBytes(kBackupFileName), bytesOf(randomImage(52)));
    EXPECT_EQ(directoryEntries("."), names);
    EXPECT_TRUE(fileSystem.openDescriptors().empty());
  }
}

// Someone gives one of the names to another file just before the exchange:
// the names go back as they were, and the failure says so.
TEST_F(UndoTest, ANameChangedJustBeforeTheExchangeIsPutBack) {
  TestingFileSystem fileSystem;
  fileSystem.before(FsCall::Exchange, kData, [] {
    fs::rename(kData, "moved");
    writeFileBytes(kData, bytesOf(randomImage(54)));
  });
  try {
    undo(1, fileSystem);
    ADD_FAILURE() << "no failure";
  } catch (const IoFailure& failure) {
    EXPECT_EQ(failure.code(), io_code::kFileReplaced);
  }
  EXPECT_EQ(fileBytes(kData), bytesOf(randomImage(54)));
  EXPECT_EQ(fileBytes(kBackupFileName), bytesOf(randomImage(52)));
  EXPECT_EQ(fileBytes("moved"), bytesOf(randomImage(51)));
}

}  // namespace
}  // namespace quimbrel
