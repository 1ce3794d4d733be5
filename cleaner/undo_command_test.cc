#include "cleaner/undo_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "cleaner/testing_command_run.h"
#include "score_file/backup_file.h"
#include "score_file/testing_file_system.h"
#include "score_file/testing_record_image.h"

namespace quimbrel {
namespace {

std::string bytesOf(const Image& image) {
  return {image.begin(), image.end()};
}

const ScriptOutput kHere{};

class RunUndoTest : public CommandRunTest {
 protected:
  void SetUp() override {
    CommandRunTest::SetUp();
    writeFile(bytesOf(randomImage(51)));
    writeBackup(bytesOf(randomImage(52)));
  }
  static void writeBackup(const std::string& bytes) {
    std::ofstream(kBackupFileName, std::ios::binary | std::ios::trunc) << bytes;
  }
  static std::string readBackup() {
    std::ifstream in(kBackupFileName, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

TEST_F(RunUndoTest, SwapsTheFileAndItsBackupAndSaysSoInOneLine) {
  TestingFileSystem fs;
  EXPECT_EQ(runUndo({.file = "pupil 17/quimbrel.dat"}, out_.file(), err_.file(), fs), 0);
  EXPECT_EQ(out_.text(),
            "pupil 17/quimbrel.dat: swapped with its backup pupil 17/quimbrel.dat~; --undo again "
            "swaps them back.\n");
  EXPECT_EQ(err_.text(), "");
  EXPECT_TRUE(readFile() == bytesOf(randomImage(52)));
  EXPECT_TRUE(readBackup() == bytesOf(randomImage(51)));
  EXPECT_EQ(fs.calls(FsCall::Rename), 2) << "each through a new file";
  EXPECT_TRUE(fs.openDescriptors().empty());
}

// The backup's record goes into the data file first: should the second
// save fail, what the user asked back is there, and both files are whole.
TEST_F(RunUndoTest, TheBackupsRecordIsSavedFirst) {
  TestingFileSystem fs({failing(FsCall::Rename, EIO, 2)});
  EXPECT_EQ(runUndo(kHere, out_.file(), err_.file(), fs), 1);
  EXPECT_TRUE(fs.allFaultsHit());
  EXPECT_EQ(out_.text(), "");
  EXPECT_TRUE(
      err_.text().starts_with("quimbrel-clean: quimbrel.dat: I/O error 1005. (I/O code "
                              "1005 at 0001:"))
      << err_.text();
  EXPECT_TRUE(readFile() == bytesOf(randomImage(52)));
  EXPECT_TRUE(readBackup() == bytesOf(randomImage(52)));
}

// A failing load touches neither file.
TEST_F(RunUndoTest, AFailedLoadChangesNothing) {
  for (const char* name : {"quimbrel.dat", "quimbrel.dat~"}) {
    SCOPED_TRACE(name);
    MemoryStream out;
    MemoryStream err;
    TestingFileSystem fs({failing(FsCall::Read, EIO, 1, name)});
    EXPECT_EQ(runUndo(kHere, out.file(), err.file(), fs), 1);
    EXPECT_TRUE(fs.allFaultsHit());
    EXPECT_TRUE(
        err.text().starts_with("quimbrel-clean: quimbrel.dat: I/O error 1005. (I/O code "
                               "1005 at 0001:"))
        << err.text();
    EXPECT_EQ(fs.calls(FsCall::Rename) + fs.calls(FsCall::Pwrite), 0);
    EXPECT_TRUE(readFile() == bytesOf(randomImage(51)));
    EXPECT_TRUE(readBackup() == bytesOf(randomImage(52)));
  }
}

// The old backup is replaced, never written in place: whatever else its
// file was (another user's, shared with other names) gets nothing.
TEST_F(RunUndoTest, TheOldBackupIsReplacedNotWrittenInPlace) {
  struct stat before;
  ASSERT_EQ(::lstat(kBackupFileName, &before), 0);
  TestingFileSystem fs;
  EXPECT_EQ(runUndo(kHere, out_.file(), err_.file(), fs), 0);
  struct stat after;
  ASSERT_EQ(::lstat(kBackupFileName, &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_TRUE(readBackup() == bytesOf(randomImage(51)));
}

// A backup that is another name of a file (of the data file itself, say),
// or that belongs to someone who is neither this user nor the data file's
// owner, is refused, and nothing changes.
TEST_F(RunUndoTest, RefusesABackupWithOtherNamesOrOfAnotherUser) {
  ASSERT_EQ(::link(kBackupFileName, "twin"), 0);
  EXPECT_EQ(runUndo(kHere, out_.file(), err_.file()), 1);
  EXPECT_EQ(err_.text(),
            "quimbrel-clean: quimbrel.dat: Cannot undo: the backup quimbrel.dat~ is a file with "
            "other hard links; nothing was changed. (refused at 0002:0802)\n");
  ASSERT_EQ(::unlink("twin"), 0);
  if (::geteuid() != 0) return;
  ASSERT_EQ(::chown(kBackupFileName, 65534, 65534), 0);
  MemoryStream err;
  EXPECT_EQ(runUndo(kHere, out_.file(), err.file()), 1);
  EXPECT_EQ(err.text(),
            "quimbrel-clean: quimbrel.dat: Cannot undo: the backup quimbrel.dat~ belongs to "
            "another user than you and the data file; nothing was changed. (refused at "
            "0002:0803)\n");
  EXPECT_TRUE(readFile() == bytesOf(randomImage(51)));
  EXPECT_TRUE(readBackup() == bytesOf(randomImage(52)));
  // The data file's owner's backup is theirs to bring back; a file of
  // theirs that would otherwise be written in place is replaced too.
  ASSERT_EQ(::chown("quimbrel.dat", 65534, 65534), 0);
  struct stat before;
  ASSERT_EQ(::lstat(kBackupFileName, &before), 0);
  MemoryStream out;
  EXPECT_EQ(runUndo(kHere, out.file(), err_.file()), 0);
  struct stat after;
  ASSERT_EQ(::lstat(kBackupFileName, &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
}

// Adds a signal number as parameter to the fixture above and so keeps its three files.
class RunUndoSignalTest : public RunUndoTest, public ::testing::WithParamInterface<int> {};

// A signal that would end the run, coming while the two saves run, acts
// only once both are done: never a data file and a backup that hold the
// same record.
TEST_P(RunUndoSignalTest, ASignalBetweenTheSavesActsAfterBoth) {
  const int signal = GetParam();
  EXPECT_EXIT(
      {
        TestingFileSystem fs;
        fs.before(FsCall::Rename, "", [signal] { ::raise(signal); });
        runUndo(kHere, out_.file(), err_.file(), fs);
        ::_exit(0);  // not reached: the held signal acts as the saves end
      },
      ::testing::KilledBySignal(signal), "");
  EXPECT_TRUE(readFile() == bytesOf(randomImage(52)));
  EXPECT_TRUE(readBackup() == bytesOf(randomImage(51)));
}

INSTANTIATE_TEST_SUITE_P(Signals, RunUndoSignalTest,
                         ::testing::Values(SIGTERM, SIGHUP, SIGUSR1, SIGALRM, SIGRTMIN),
                         [](const auto& info) {
                           // sigabbrev_np has no abbreviation for a real-time signal and returns
                           // null, from which no std::string may be made; SIGTERM gives "TERM".
                           return info.param == SIGRTMIN ? std::string("RTMIN")
                                                         : std::string(sigabbrev_np(info.param));
                         });

}  // namespace
}  // namespace quimbrel
