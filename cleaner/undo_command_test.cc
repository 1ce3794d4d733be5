#include "cleaner/undo_command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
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
  EXPECT_EQ(runUndo(out_.file(), err_.file(), fs), 0);
  EXPECT_EQ(out_.text(),
            "Swapped quimbrel.dat and its backup quimbrel.dat~; --undo again swaps them back.\n");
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
  EXPECT_EQ(runUndo(out_.file(), err_.file(), fs), 1);
  EXPECT_TRUE(fs.allFaultsHit());
  EXPECT_EQ(out_.text(), "");
  EXPECT_TRUE(err_.text().ends_with("I/O error 1005.\n")) << err_.text();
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
    EXPECT_EQ(runUndo(out.file(), err.file(), fs), 1);
    EXPECT_TRUE(fs.allFaultsHit());
    EXPECT_TRUE(err.text().ends_with("I/O error 1005.\n")) << err.text();
    EXPECT_EQ(fs.calls(FsCall::Rename) + fs.calls(FsCall::Pwrite), 0);
    EXPECT_TRUE(readFile() == bytesOf(randomImage(51)));
    EXPECT_TRUE(readBackup() == bytesOf(randomImage(52)));
  }
}

// A signal that comes while the two saves run acts only once both are
// done: never a data file and a backup that hold the same record.
TEST_F(RunUndoTest, ASignalBetweenTheSavesActsAfterBoth) {
  EXPECT_EXIT(
      {
        TestingFileSystem fs;
        fs.before(FsCall::Rename, "", [] { ::raise(SIGTERM); });
        runUndo(out_.file(), err_.file(), fs);
        ::_exit(0);  // not reached: the held signal acts as the saves end
      },
      ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_TRUE(readFile() == bytesOf(randomImage(52)));
  EXPECT_TRUE(readBackup() == bytesOf(randomImage(51)));
}

}  // namespace
}  // namespace quimbrel
