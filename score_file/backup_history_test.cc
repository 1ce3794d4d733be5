#include "score_file/backup_history.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "run_control/io_failure.h"
#include "score_file/score_file.h"
#include "score_file/testing_file_system.h"
#include "score_file/testing_record_image.h"
#include "score_file/testing_saves.h"
#include "test_support/file_bytes.h"
#include "test_support/scratch_directory.h"
#include "test_support/test_user.h"

namespace quimbrel {
namespace {

namespace fs = std::filesystem;
using quimbrel_testing::directoryEntries;
using quimbrel_testing::fileBytes;
using quimbrel_testing::runningAsRoot;
using quimbrel_testing::statOf;
using quimbrel_testing::writeFileBytes;

constexpr const char* kData = "quimbrel.dat";

// Every name in the directory with the bytes it holds ("(directory)" and
// the like for what is no regular file).
std::map<std::string, std::string> contents() {
  std::map<std::string, std::string> all;
  for (const std::string& name : directoryEntries(".")) {
    const auto status = fs::symlink_status(name);
    all[name] = fs::is_symlink(status)        ? "-> " + fs::read_symlink(name).string()
                : fs::is_regular_file(status) ? fileBytes(name)
                                              : "(not a file)";
  }
  return all;
}

// In a scratch working directory of its own, with a data file of random
// bytes (mode 0640) and, for most tests, older backups.
class BackupHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFileBytes(kData, bytesOf(randomImage(41)));
    ASSERT_EQ(::chmod(kData, 0640), 0);
  }

  // Backups 1 to `count` hold randomImage(100 + number).
  static void plantBackups(int count) {
    for (int number = 1; number <= count; ++number) {
      writeFileBytes(backupName(number), bytesOf(randomImage(100 + number)));
    }
  }

  // The first save of a run that changes the file: the lists of
  // randomImage(42) over the file as loaded now.
  SaveOutcome firstSave(BackupNeed need, FileSystem& fileSystem = systemFileSystem()) {
    LoadedScoreFile loaded = loadScoreFile();
    return keepBackupUnderLock(recordOf(randomImage(42)), loaded.target, need, fileSystem);
  }

  // The same, expecting it to refuse with `reason` and leave every name.
  void expectRefused(const std::string& reason, FileSystem& fileSystem = systemFileSystem()) {
    const auto before = contents();
    try {
      firstSave(BackupNeed::Required, fileSystem);
      ADD_FAILURE() << "saved without a backup";
    } catch (const BackupNotKept& notKept) {
      EXPECT_EQ(notKept.problem.text(), reason);
    }
    EXPECT_EQ(contents(), before);
  }

  quimbrel_testing::ScratchWorkingDirectory scratch_{"backup"};
};

// The loaded file's own inode takes the newest backup's name, so it keeps
// all it had; the whole save flushes twice, as a save without a backup.
TEST_F(BackupHistoryTest, TheLoadedFileItselfBecomesTheNewestBackupForTwoFlushes) {
  const ino_t loaded = statOf(kData).st_ino;
  TestingFileSystem fileSystem;
  const SaveOutcome outcome = firstSave(BackupNeed::Required, fileSystem);
  EXPECT_TRUE(outcome.backupKept);
  EXPECT_EQ(outcome.backupProblem.text(), "");
  EXPECT_EQ(statOf(kBackupFileName).st_ino, loaded);
  EXPECT_EQ(statOf(kBackupFileName).st_nlink, 1u);
  EXPECT_EQ(statOf(kBackupFileName).st_mode & 07777, 0640u);
  EXPECT_EQ(fileBytes(kBackupFileName), bytesOf(randomImage(41)));
  EXPECT_EQ(fileBytes(kData), bytesOf(randomImage(42)));
  EXPECT_NE(statOf(kData).st_ino, loaded);
  EXPECT_EQ(directoryEntries("."), (std::vector<std::string>{kData, kBackupFileName}));
  EXPECT_EQ(fileSystem.calls(FsCall::Fsync), 2);
  EXPECT_EQ(fileSystem.calls(FsCall::Link), 1);
  // Only the replaced file, now the backup, is open, until the caller lets go.
  EXPECT_EQ(fileSystem.openDescriptors().size(), 1u);
  EXPECT_TRUE(outcome.replaced.valid());
}

// Each backup moves one number up to make room, and the tenth goes.
TEST_F(BackupHistoryTest, TheLastTenAreKeptNewestFirst) {
  plantBackups(kBackupCount);
  firstSave(BackupNeed::Required);
  EXPECT_EQ(fileBytes(backupName(1)), bytesOf(randomImage(41)));
  for (int number = 2; number <= kBackupCount; ++number) {
    EXPECT_EQ(fileBytes(backupName(number)), bytesOf(randomImage(100 + number - 1))) << number;
  }
  EXPECT_EQ(directoryEntries(".").size(), 1u + kBackupCount) << "the oldest is gone";
}

// A free number stops the moving: what lies behind it stays where it is.
TEST_F(BackupHistoryTest, AFreeNumberTakesTheOneBeforeIt) {
  plantBackups(4);
  fs::remove(backupName(3));
  firstSave(BackupNeed::Required);
  EXPECT_EQ(contents(), (std::map<std::string, std::string>{
                            {kData, bytesOf(randomImage(42))},
                            {backupName(1), bytesOf(randomImage(41))},
                            {backupName(2), bytesOf(randomImage(101))},
                            {backupName(3), bytesOf(randomImage(102))},
                            {backupName(4), bytesOf(randomImage(104))},
                        }));
}

// Anything under a backup's name that this program did not make there may
// have been put there by someone else: it is neither moved, nor removed,
// nor written through, and no backup is kept. --clean then saves nothing;
// the menu saves without one, and says why.
TEST_F(BackupHistoryTest, ANameHeldByAnythingElseKeepsTheBackupFromBeingMade) {
  struct Case {
    const char* what;
    std::function<void()> plant;
    std::string reason;
  };
  const std::string newest = backupName(1);
  const Case cases[] = {
      {"a link under the newest's name", [&] { fs::create_symlink(kData, newest); },
       newest + " is a symbolic link, not a file"},
      {"a directory", [&] { fs::create_directory(newest); },
       newest + " is a directory, not a file"},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(newest.c_str(), 0644), 0); },
       newest + " is a FIFO, a device or a socket, not a file"},
      {"a file of root's with another name (a system file's, say)",
       [&] {
         writeFileBytes("elsewhere", bytesOf(randomImage(43)));
         fs::create_hard_link("elsewhere", newest);
       },
       newest + " is a file with other names"},
      {"a directory under a name that must make room",
       [&] {
         plantBackups(3);
         fs::create_directory(backupName(4));
       },
       backupName(4) + " is a directory, not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only root's own files are root's.
    if (!runningAsRoot() && std::string(c.what).find("root's") != std::string::npos) continue;
    for (const std::string& name : directoryEntries(".")) {
      if (name != kData) fs::remove_all(name);
    }
    c.plant();
    expectRefused(c.reason);
    const auto before = contents();
    const SaveOutcome outcome = firstSave(BackupNeed::WhereItCan);
    EXPECT_FALSE(outcome.backupKept);
    EXPECT_EQ(outcome.backupProblem.text(), c.reason);
    auto after = before;
    after[kData] = bytesOf(randomImage(42));
    EXPECT_EQ(contents(), after);
    writeFileBytes(kData, bytesOf(randomImage(41)));
  }
}

// A file of another user's under a backup's name could be theirs to choose
// what is taken back.
TEST_F(BackupHistoryTest, AnotherUsersFileUnderABackupsNameIsRefused) {
  if (!runningAsRoot()) GTEST_SKIP() << "only root can give a file to another user";
  plantBackups(1);
  ASSERT_EQ(::chown(kBackupFileName, 65534, 65534), 0);
  expectRefused(std::string(kBackupFileName) + " is a file of another user's");
}

// Each step of keeping the backup can fail; then no backup is kept, the
// reason says why, and, with the backup required, nothing is written: the
// data file and every backup are as they were, under the names they had,
// and nothing is left behind.
TEST_F(BackupHistoryTest, AFailedStepKeepsNoBackupAndLosesNothing) {
  struct Case {
    const char* what;
    std::vector<FsFault> faults;
    std::string reason;
  };
  // The copy, a new file as the save's own (which comes first) is.
  const std::string copy = ".quimbrel.dat.*";
  const Case cases[] = {
      {"the link is refused for want of room",
       {failing(FsCall::Link, ENOSPC)},
       std::string(kBackupFileName) + " could not be made: Disk full"},
      {"the link is refused",
       {failing(FsCall::Link, EACCES)},
       std::string(kBackupFileName) + " could not be made: File access denied"},
      {"someone made the name meanwhile",
       {failing(FsCall::Link, EEXIST)},
       std::string(kBackupFileName) + " was made by someone else meanwhile"},
      {"making room fails at the first move",
       {failing(FsCall::RenameNoReplace, EIO)},
       backupName(2) + " could not be moved: I/O error 1005"},
      {"making room fails at the next move",
       {failing(FsCall::RenameNoReplace, EIO, 2)},
       backupName(2) + " could not be made: I/O error 1005"},
      {"the oldest cannot be moved aside",
       {failing(FsCall::RenameNoReplace, EACCES, 1, backupName(kBackupCount))},
       backupName(kBackupCount) + " could not be moved: File access denied"},
      {"the link is refused once room is made, with ten there",
       {failing(FsCall::Link, EDQUOT)},
       std::string(kBackupFileName) + " could not be made: Disk full"},
      {"no hard links here, and no room for a copy",
       {failing(FsCall::Link, EPERM), failing(FsCall::Pwrite, ENOSPC, 2, copy)},
       "Disk full"},
      {"no hard links here, and the copy's flush fails",
       {failing(FsCall::Link, EPERM), failing(FsCall::Fsync, EIO, 2, copy)},
       "I/O error 1005"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : directoryEntries(".")) {
      if (name != kData) fs::remove_all(name);
    }
    plantBackups(std::string(c.what).find("ten") != std::string::npos ||
                         std::string(c.what).find("oldest") != std::string::npos
                     ? kBackupCount
                     : 2);
    TestingFileSystem fileSystem(c.faults);
    const auto before = contents();
    try {
      firstSave(BackupNeed::Required, fileSystem);
      ADD_FAILURE() << "saved without a backup";
    } catch (const BackupNotKept& notKept) {
      EXPECT_EQ(notKept.problem.text(), c.reason);
    }
    EXPECT_TRUE(fileSystem.allFaultsHit());
    EXPECT_TRUE(fileSystem.openDescriptors().empty());
    EXPECT_EQ(contents(), before);
  }
}

// A file system without hard links: the backup is a new file with the
// record as loaded and the data file's protection.
TEST_F(BackupHistoryTest, WithoutHardLinksTheBackupIsACopy) {
  const ino_t loaded = statOf(kData).st_ino;
  TestingFileSystem fileSystem({failing(FsCall::Link, EPERM)});
  EXPECT_TRUE(firstSave(BackupNeed::Required, fileSystem).backupKept);
  EXPECT_EQ(fileBytes(kBackupFileName), bytesOf(randomImage(41)));
  EXPECT_EQ(fileBytes(kData), bytesOf(randomImage(42)));
  EXPECT_NE(statOf(kBackupFileName).st_ino, loaded);
  EXPECT_EQ(statOf(kBackupFileName).st_mode & 07777, 0640u);
  EXPECT_EQ(directoryEntries("."), (std::vector<std::string>{kData, kBackupFileName}));
}

// Between the save's look and the link, the data file's name was given to
// another file: the link is taken back, and nothing is written.
TEST_F(BackupHistoryTest, ADataFileReplacedBeforeTheLinkIsNotTakenForTheBackup) {
  TestingFileSystem fileSystem;
  fileSystem.before(FsCall::Link, kData, [] {
    fs::rename(kData, "moved");
    writeFileBytes(kData, bytesOf(randomImage(44)));
  });
  try {
    firstSave(BackupNeed::Required, fileSystem);
    ADD_FAILURE() << "saved over a file replaced meanwhile";
  } catch (const IoFailure& failure) {
    EXPECT_EQ(failure.code(), io_code::kFileReplaced);
  }
  EXPECT_EQ(contents(), (std::map<std::string, std::string>{
                            {kData, bytesOf(randomImage(44))},
                            {"moved", bytesOf(randomImage(41))},
                        }));
}

// Written in place (a file with a second name, or behind a link), the data
// file keeps its inode, so the backup is a copy with its protection, on the
// disk before the data file is touched.
TEST_F(BackupHistoryTest, WrittenInPlaceTheBackupIsACopyMadeFirst) {
  for (const bool throughLink : {false, true}) {
    SCOPED_TRACE(throughLink ? "through a link" : "with a second name");
    for (const std::string& name : directoryEntries(".")) fs::remove_all(name);
    std::string file = kData;
    if (throughLink) {
      fs::create_directory("game");
      file = "game/real.dat";
      fs::create_symlink(file, kData);
    }
    writeFileBytes(file, bytesOf(randomImage(41)));
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    if (!throughLink) fs::create_hard_link(kData, "twin.dat");
    const ino_t inode = statOf(file).st_ino;
    TestingFileSystem fileSystem;
    bool copiedFirst = false;
    fileSystem.before(FsCall::Pwrite, kData, [&] {
      copiedFirst = fileBytes(kBackupFileName) == bytesOf(randomImage(41));
    });
    EXPECT_TRUE(firstSave(BackupNeed::Required, fileSystem).backupKept);
    EXPECT_TRUE(copiedFirst);
    EXPECT_EQ(statOf(file).st_ino, inode);
    EXPECT_EQ(fileBytes(file), bytesOf(randomImage(42)));
    EXPECT_EQ(fileBytes(kBackupFileName), bytesOf(randomImage(41)));
    EXPECT_EQ(statOf(kBackupFileName).st_mode & 07777, 0640u);
    EXPECT_EQ(statOf(kBackupFileName).st_nlink, 1u);
  }
}

// A data file that leads to one of its own backups (quimbrel.dat ->
// quimbrel.dat~) has no backup that could be kept apart from it.
TEST_F(BackupHistoryTest, ADataFileThatIsItsOwnBackupKeepsNone) {
  fs::rename(kData, kBackupFileName);
  fs::create_symlink(kBackupFileName, kData);
  expectRefused(std::string(kBackupFileName) + " is the data file itself: " + kData +
                " leads to it");
}

// Root cleaning a pupil's file leaves nothing of root's: the new file is
// the pupil's, and the backup is the pupil's own file.
TEST_F(BackupHistoryTest, RootLeavesTheFilesTheirOwnersOwn) {
  if (!runningAsRoot()) GTEST_SKIP() << "only root can give a file to another user";
  ASSERT_EQ(::chown(kData, 65534, 65534), 0);
  ASSERT_EQ(::chmod(kData, 0600), 0);
  const ino_t loaded = statOf(kData).st_ino;
  EXPECT_TRUE(firstSave(BackupNeed::Required).backupKept);
  EXPECT_EQ(statOf(kBackupFileName).st_ino, loaded);
  for (const std::string& name : {std::string(kData), std::string(kBackupFileName)}) {
    EXPECT_EQ(statOf(name).st_uid, 65534u) << name;
    EXPECT_EQ(statOf(name).st_gid, 65534u) << name;
    EXPECT_EQ(statOf(name).st_mode & 07777, 0600u) << name;
  }
}

TEST_F(BackupHistoryTest, InspectionTakesOnlyARegularFileOfARecordOrMore) {
  struct Case {
    const char* what;
    std::function<void()> make;
    BackupState::Kind kind;
    std::string problem;
  };
  const Case cases[] = {
      {"nothing", [] {}, BackupState::Missing, ""},
      {"a record", [] { writeFileBytes(kBackupFileName, std::string(kRecordSize, 'r')); },
       BackupState::Usable, ""},
      {"a longer file, as a loaded file may be",
       [] { writeFileBytes(kBackupFileName, std::string(kRecordSize + 1, 'r')); },
       BackupState::Usable, ""},
      {"a short file", [] { writeFileBytes(kBackupFileName, std::string(kRecordSize - 1, 'r')); },
       BackupState::Short, "2230 bytes long, less than a record"},
      {"a link to a record", [] { fs::create_symlink(kData, kBackupFileName); },
       BackupState::Refused, "a symbolic link, not a file"},
      {"a directory", [] { fs::create_directory(kBackupFileName); }, BackupState::Refused,
       "a directory, not a file"},
      {"a FIFO", [] { ASSERT_EQ(::mkfifo(kBackupFileName, 0644), 0); }, BackupState::Refused,
       "a FIFO, a device or a socket, not a file"},
      {"another name of the data file", [] { fs::create_hard_link(kData, kBackupFileName); },
       BackupState::Refused, std::string("the data file itself: ") + kData + " leads to it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(kBackupFileName);
    c.make();
    const DataFileAndOwner data = lookAtDataFile();
    const BackupState state = inspectBackup(1, data.owner, data.file);
    EXPECT_EQ(state.kind, c.kind);
    EXPECT_EQ(state.problem, c.problem);
    EXPECT_EQ(state.name, kBackupFileName);
  }
  EXPECT_EQ(backupName(2), "quimbrel.dat.~2~");
  EXPECT_EQ(backupName(kBackupCount), "quimbrel.dat.~10~");
}

// Between the look and the load, the name may be given to another file, or
// to a link, even one to the file that was looked at.
TEST_F(BackupHistoryTest, LoadingRefusesABackupChangedSinceTheLook) {
  const std::pair<const char*, void (*)()> swaps[] = {
      {"another file", [] { writeFileBytes(kBackupFileName, bytesOf(randomImage(47))); }},
      {"a link to the file looked at", [] { fs::create_symlink("old", kBackupFileName); }},
  };
  for (const auto& [what, swap] : swaps) {
    SCOPED_TRACE(what);
    fs::remove("old");
    writeFileBytes(kBackupFileName, bytesOf(randomImage(46)));
    const BackupState state = inspectBackup(1, std::nullopt, std::nullopt);
    ASSERT_EQ(state.kind, BackupState::Usable);
    EXPECT_TRUE(
        sameImage(imageOf(loadBackup(state, LoadAccess::ReadOnly).record), randomImage(46)));

    fs::rename(kBackupFileName, "old");
    swap();
    try {
      loadBackup(state, LoadAccess::ReadOnly);
      ADD_FAILURE() << "a backup replaced since the look was loaded";
    } catch (const IoFailure& failure) {
      EXPECT_EQ(failure.code(), io_code::kFileReplaced);
    }
    fs::remove(kBackupFileName);
  }
}

TEST(BackupTimeTest, LocalTimeAsTextAndAsRfc3339) {
  ::setenv("TZ", "CET-1", 1);  // an hour east of UTC, all year
  ::tzset();
  struct stat status {};
  status.st_mtim.tv_sec = 1798565388;  // 2026-12-29 17:29:48 UTC
  EXPECT_EQ(backupTimeText(status), "2026-12-29 18:29:48 +0100");
  EXPECT_EQ(backupTimeRfc3339(status), "2026-12-29T18:29:48+01:00");
  ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
}  // namespace quimbrel
