#include "score_file/backup_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "run_control/io_failure.h"
#include "score_file/score_file.h"
#include "score_file/testing_file_system.h"
#include "score_file/testing_record_image.h"
#include "test_support/scratch_directory.h"

namespace quimbrel {
namespace {

namespace fs = std::filesystem;

std::string bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string bytesOf(const Image& image) {
  return {image.begin(), image.end()};
}

// In a scratch directory, made the working directory for the test, with a
// data file of random bytes loaded.
class BackupFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeBytes(kScoreFileName, bytesOf(randomImage(41)));
    loaded_ = loadScoreFile();
  }

  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(directory_)) {
      found.insert(entry.path().filename().string());
    }
    return found;
  }

  quimbrel_testing::ScratchWorkingDirectory scratch_{"backup"};
  const fs::path& directory_ = scratch_.path();
  LoadedScoreFile loaded_;
};

TEST_F(BackupFileTest, KeepsTheRecordAsLoadedWithTheDataFilesMode) {
  ASSERT_EQ(::chmod(kScoreFileName, 0640), 0);
  const Image record = randomImage(42);
  EXPECT_EQ(backUpScoreFile(recordOf(record), loaded_.target), "");
  EXPECT_EQ(bytesOf(kBackupFileName), bytesOf(record));
  struct stat backup;
  ASSERT_EQ(::lstat(kBackupFileName, &backup), 0);
  EXPECT_EQ(backup.st_mode & 07777, 0640u);
  EXPECT_EQ(bytesOf(kScoreFileName), bytesOf(randomImage(41))) << "the data file was written";
  EXPECT_EQ(names(), (std::set<std::string>{kScoreFileName, kBackupFileName}));
}

// Through a link, the guards are those of the file behind it, not the
// link's.
TEST_F(BackupFileTest, ThroughALinkTakesTheModeOfTheFileBehindIt) {
  ASSERT_EQ(::rename(kScoreFileName, "real.dat"), 0);
  ASSERT_EQ(::chmod("real.dat", 0640), 0);
  ASSERT_EQ(::symlink("real.dat", kScoreFileName), 0);
  const LoadedScoreFile loaded = loadScoreFile();
  EXPECT_EQ(backUpScoreFile(loaded.record, loaded.target), "");
  EXPECT_EQ(bytesOf(kBackupFileName), bytesOf(randomImage(41)));
  struct stat backup;
  ASSERT_EQ(::lstat(kBackupFileName, &backup), 0);
  EXPECT_EQ(backup.st_mode, S_IFREG | 0640u);
}

// Every step of the backup can fail; then the reason comes back, the old
// backup stays whole and nothing is left behind. The steps that a save
// would get around by writing in place do not write into the old backup.
TEST_F(BackupFileTest, AFailureLeavesTheOldBackupAndSaysWhy) {
  struct Case {
    const char* what;
    FsFault fault;
    const char* reason;
  };
  const std::string temporary = ".quimbrel.dat~.*";
  const Case cases[] = {
      {"the directory takes no new file", failing(FsCall::Open, EACCES, 1, temporary),
       "File access denied"},
      {"no room for it", failing(FsCall::Pwrite, ENOSPC, 1, temporary), "Disk full"},
      {"its flush fails", failing(FsCall::Fsync, EIO, 1, temporary), "I/O error 1005"},
      {"its access control list cannot be given",
       failing(FsCall::CopyPermissions, ENOTSUP, 1, temporary), "I/O error 1095"},
      {"the rename is refused (a bind mount)", failing(FsCall::Rename, EBUSY), "I/O error 1016"},
      {"the data file cannot be opened", failing(FsCall::Open, EMFILE, 1, kScoreFileName),
       "Too many open files"},
  };
  const std::string old = bytesOf(randomImage(43));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeBytes(kBackupFileName, old);
    TestingFileSystem fs({c.fault});
    EXPECT_EQ(backUpScoreFile(recordOf(randomImage(44)), loaded_.target, fs), c.reason);
    EXPECT_TRUE(fs.allFaultsHit());
    EXPECT_TRUE(bytesOf(kBackupFileName) == old) << "the old backup was changed";
    EXPECT_EQ(names(), (std::set<std::string>{kScoreFileName, kBackupFileName}));
    EXPECT_TRUE(fs.openDescriptors().empty());
  }
}

// The data file that the backup takes its guards from must be the one that
// was loaded.
TEST_F(BackupFileTest, ADataFileReplacedSinceTheLoadMakesNoBackup) {
  ASSERT_EQ(::rename(kScoreFileName, "gone"), 0);
  writeBytes(kScoreFileName, bytesOf(randomImage(45)));
  EXPECT_EQ(backUpScoreFile(recordOf(randomImage(44)), loaded_.target),
            "File replaced while in use");
  EXPECT_FALSE(fs::exists(kBackupFileName));
}

TEST_F(BackupFileTest, InspectionTakesOnlyARegularFileOfOneRecord) {
  struct Case {
    const char* what;
    void (*make)();
    BackupState::Kind kind;
    std::string problem;
  };
  const Case cases[] = {
      {"nothing", [] {}, BackupState::Missing, ""},
      {"a record", [] { writeBytes(kBackupFileName, std::string(kRecordSize, 'r')); },
       BackupState::Usable, ""},
      {"a short file", [] { writeBytes(kBackupFileName, std::string(kRecordSize - 1, 'r')); },
       BackupState::Refused, "2230 bytes long, not 2231"},
      {"a long file", [] { writeBytes(kBackupFileName, std::string(kRecordSize + 1, 'r')); },
       BackupState::Refused, "2232 bytes long, not 2231"},
      {"a link to a record", [] { ASSERT_EQ(::symlink(kScoreFileName, kBackupFileName), 0); },
       BackupState::Refused, "a symbolic link, not a file"},
      {"a directory", [] { ASSERT_EQ(::mkdir(kBackupFileName, 0755), 0); }, BackupState::Refused,
       "a directory, not a file"},
      {"a FIFO", [] { ASSERT_EQ(::mkfifo(kBackupFileName, 0644), 0); }, BackupState::Refused,
       "a FIFO, a device or a socket, not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(kBackupFileName);
    c.make();
    const BackupState state = inspectBackup();
    EXPECT_EQ(state.kind, c.kind);
    EXPECT_EQ(state.problem, c.problem);
  }
}

// Between the look and the load, the name may be given to another file, or
// to a link, even one to the file that was looked at.
TEST_F(BackupFileTest, LoadingRefusesABackupChangedSinceTheLook) {
  const std::pair<const char*, void (*)()> swaps[] = {
      {"another file", [] { writeBytes(kBackupFileName, bytesOf(randomImage(47))); }},
      {"a link to the file looked at", [] { ASSERT_EQ(::symlink("old", kBackupFileName), 0); }},
  };
  for (const auto& [what, swap] : swaps) {
    SCOPED_TRACE(what);
    fs::remove("old");
    writeBytes(kBackupFileName, bytesOf(randomImage(46)));
    const BackupState state = inspectBackup();
    ASSERT_EQ(state.kind, BackupState::Usable);
    EXPECT_TRUE(
        sameImage(imageOf(loadBackup(state, LoadAccess::ReadOnly).record), randomImage(46)));

    ASSERT_EQ(::rename(kBackupFileName, "old"), 0);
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

// A run killed while it made the backup left its new file behind; the next
// backup removes it.
TEST_F(BackupFileTest, RemovesTheNewFileOfARunKilledWhileItMadeTheBackup) {
  const std::string left = std::string(".") + kBackupFileName + ".AbCdEfGhIjKl";
  writeBytes(left, bytesOf(randomImage(48)));
  EXPECT_EQ(backUpScoreFile(loaded_.record, loaded_.target), "");
  EXPECT_EQ(names(), (std::set<std::string>{kScoreFileName, kBackupFileName}));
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
