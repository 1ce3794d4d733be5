#include "cleaner/undo_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include "cleaner/testing_command_run.h"
#include "score_file/backup_history.h"
#include "score_file/testing_file_system.h"
#include "score_file/testing_record_image.h"
#include "test_support/file_bytes.h"

namespace quimbrel {
namespace {

using quimbrel_testing::fileBytes;
using quimbrel_testing::writeFileBytes;

std::string bytesOf(const Image& image) {
  return {image.begin(), image.end()};
}

class RunUndoTest : public CommandRunTest {
 protected:
  void SetUp() override {
    CommandRunTest::SetUp();
    writeFile(bytesOf(randomImage(51)));
    writeFileBytes(backupName(1), bytesOf(randomImage(52)));
    writeFileBytes(backupName(2), bytesOf(randomImage(53)));
  }
};

// One line says what was done, and how to take it back.
TEST_F(RunUndoTest, SaysWhatWasSwappedAndHowToSwapItBack) {
  EXPECT_EQ(runUndo(1, out_.file(), err_.file()), 0);
  EXPECT_EQ(runUndo(2, out_.file(), err_.file()), 0);
  EXPECT_EQ(out_.text(),
            "Swapped quimbrel.dat and its backup quimbrel.dat~; --undo again swaps them back.\n"
            "Swapped quimbrel.dat and its backup quimbrel.dat.~2~; --undo=2 again swaps them "
            "back.\n");
  EXPECT_EQ(err_.text(), "");
  EXPECT_EQ(readFile(), bytesOf(randomImage(53)));

  std::filesystem::remove("quimbrel.dat");
  MemoryStream out;
  EXPECT_EQ(runUndo(1, out.file(), err_.file()), 0);
  EXPECT_EQ(out.text(),
            "Brought quimbrel.dat back from its backup quimbrel.dat~, which now has the data "
            "file's name.\n");

  TestingFileSystem fs({failing(FsCall::Exchange, EINVAL)});
  MemoryStream saved;
  EXPECT_EQ(runUndo(2, saved.file(), err_.file(), fs), 0);
  EXPECT_EQ(saved.text(),
            "Saved the lists of quimbrel.dat.~2~ into quimbrel.dat, keeping the lists it held in "
            "quimbrel.dat~; --undo brings them back.\n");
  EXPECT_EQ(err_.text(), "");
}

TEST_F(RunUndoTest, RefusesInOneLineAndChangesNothing) {
  struct Case {
    const char* what;
    int number;
    void (*make)();
    std::string line;
  };
  const Case cases[] = {
      {"no such backup", 3, [] {},
       "quimbrel-clean: nothing to undo: there is no backup quimbrel.dat.~3~\n"},
      {"a backup with another name", 1,
       [] { std::filesystem::create_hard_link(kBackupFileName, "twin"); },
       "quimbrel-clean: cannot undo: the backup quimbrel.dat~ is a file with other names; "
       "nothing was changed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    MemoryStream out;
    MemoryStream err;
    EXPECT_EQ(runUndo(c.number, out.file(), err.file()), 1);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(err.text(), c.line);
    EXPECT_EQ(readFile(), bytesOf(randomImage(51)));
    EXPECT_EQ(fileBytes(kBackupFileName), bytesOf(randomImage(52)));
  }
}

// Someone who is neither this user nor the data file's owner could have
// put it there, to choose what the data file gets.
TEST_F(RunUndoTest, RefusesABackupOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  ASSERT_EQ(::chown(kBackupFileName, 65534, 65534), 0);
  EXPECT_EQ(runUndo(1, out_.file(), err_.file()), 1);
  EXPECT_EQ(err_.text(),
            "quimbrel-clean: cannot undo: the backup quimbrel.dat~ is a file of another user's; "
            "nothing was changed\n");
  EXPECT_EQ(readFile(), bytesOf(randomImage(51)));
  // The data file's owner's backup is theirs to bring back.
  ASSERT_EQ(::chown("quimbrel.dat", 65534, 65534), 0);
  EXPECT_EQ(runUndo(1, out_.file(), err_.file()), 0);
  EXPECT_EQ(readFile(), bytesOf(randomImage(52)));
}

class RunUndoSignalTest : public RunUndoTest, public ::testing::WithParamInterface<int> {};

// A signal that would end the run, coming while it changes the names,
// acts only once it is done: never a data file and a backup that hold the
// same record.
TEST_P(RunUndoSignalTest, ASignalDuringTheUndoActsAfterIt) {
  const int signal = GetParam();
  EXPECT_EXIT(
      {
        TestingFileSystem fs({failing(FsCall::Exchange, EINVAL)});
        fs.before(FsCall::Link, "", [signal] { ::raise(signal); });
        runUndo(1, out_.file(), err_.file(), fs);
        ::_exit(0);  // not reached: the held signal acts as the undo ends
      },
      ::testing::KilledBySignal(signal), "");
  EXPECT_EQ(readFile(), bytesOf(randomImage(52)));
  EXPECT_EQ(fileBytes(kBackupFileName), bytesOf(randomImage(51)));
}

INSTANTIATE_TEST_SUITE_P(Signals, RunUndoSignalTest,
                         ::testing::Values(SIGTERM, SIGHUP, SIGUSR1, SIGALRM, SIGRTMIN),
                         [](const auto& info) {
                           return info.param == SIGRTMIN ? std::string("RTMIN")
                                                         : std::string(sigabbrev_np(info.param));
                         });

}  // namespace
}  // namespace quimbrel
