#include "script_commands/undo_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include "runner/game_directories.h"
#include "score_file/backup_history.h"
#include "score_file/testing_file_system.h"
#include "score_file/testing_record_image.h"
#include "script_commands/testing_command_run.h"
#include "test_support/file_bytes.h"
#include "test_support/test_user.h"

namespace quimbrel {
namespace {

using quimbrel_testing::fileBytes;
using quimbrel_testing::writeFileBytes;

const ReportOptions kHere{};
const ReportOptions kPupil{.file = "pupil 17/quimbrel.dat"};

class RunUndoTest : public CommandRunTest {
 protected:
  void SetUp() override {
    CommandRunTest::SetUp();
    writeDataFile(bytesOf(randomImage(51)));
    writeFileBytes(backupName(1), bytesOf(randomImage(52)));
    writeFileBytes(backupName(2), bytesOf(randomImage(53)));
  }
};

// One line names the file, says what was done, and how to take it back.
TEST_F(RunUndoTest, SaysWhatWasDoneAndHowToTakeItBack) {
  EXPECT_EQ(runCommand(undoCommand(1), kPupil, out_.file(), err_.file()), 0);
  EXPECT_EQ(runCommand(undoCommand(2), kPupil, out_.file(), err_.file()), 0);
  EXPECT_EQ(out_.text(),
            "pupil 17/quimbrel.dat: swapped with its backup pupil 17/quimbrel.dat~; --undo again "
            "swaps them back.\n"
            "pupil 17/quimbrel.dat: swapped with its backup pupil 17/quimbrel.dat.~2~; --undo=2 "
            "again swaps them back.\n");
  EXPECT_EQ(err_.text(), "");
  EXPECT_EQ(readDataFile(), bytesOf(randomImage(53)));

  std::filesystem::remove("quimbrel.dat");
  MemoryStream out;
  EXPECT_EQ(runCommand(undoCommand(1), kHere, out.file(), err_.file()), 0);
  EXPECT_EQ(out.text(),
            "quimbrel.dat: brought back from its backup quimbrel.dat~, which now has its name.\n");

  TestingFileSystem fs({failing(FsCall::Exchange, EINVAL)});
  MemoryStream saved;
  EXPECT_EQ(runCommand(undoCommand(2, fs), kHere, saved.file(), err_.file()), 0);
  EXPECT_EQ(saved.text(),
            "quimbrel.dat: its lists and those of its backup quimbrel.dat.~2~ exchanged; --undo=2 "
            "again swaps them back.\n");
  EXPECT_EQ(err_.text(), "");
}

TEST_F(RunUndoTest, TheJsonSaysWhatWasExchangedAndWhatChanged) {
  writeFileBytes(backupName(1), bytesOf(randomImage(51)));
  EXPECT_EQ(runCommand(undoCommand(1), {.format = ListingFormat::Json}, out_.file(), err_.file()),
            0);
  const std::string json = out_.text();
  EXPECT_NE(json.find(R"("exchangedWith":"quimbrel.dat~","how":"exchanged",)"), std::string::npos)
      << json;
  EXPECT_TRUE(json.ends_with("}],\"changed\":false}\n")) << "the same lists both sides: " << json;
  // The same lists, but for a byte of the game's own part: the file changed.
  std::string game = bytesOf(randomImage(51));
  game[0] = static_cast<char>(game[0] ^ 1);
  writeFileBytes(backupName(1), game);
  MemoryStream out;
  EXPECT_EQ(runCommand(undoCommand(1), {.format = ListingFormat::Json}, out.file(), err_.file()),
            0);
  EXPECT_NE(
      out.text().find(R"("changed":false},{"list":"Dividing","changed":false}],"changed":true})"),
      std::string::npos)
      << out.text();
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
       "quimbrel-clean: pupil 17/quimbrel.dat: Nothing to undo: there is no backup pupil "
       "17/quimbrel.dat.~3~. (refused at 0002:0801)\n"},
      {"a backup with another name", 1,
       [] { std::filesystem::create_hard_link(kBackupFileName, "twin"); },
       "quimbrel-clean: pupil 17/quimbrel.dat: Cannot undo: the backup pupil 17/quimbrel.dat~ is a "
       "file with other names; nothing was changed. (refused at 0002:0802)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    MemoryStream out;
    MemoryStream err;
    EXPECT_EQ(runCommand(undoCommand(c.number), kPupil, out.file(), err.file()), 1);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(err.text(), c.line);
    EXPECT_EQ(readDataFile(), bytesOf(randomImage(51)));
    EXPECT_EQ(fileBytes(kBackupFileName), bytesOf(randomImage(52)));
  }
}

// Someone who is neither this user nor the data file's owner could have
// put it there, to choose what the data file gets.
TEST_F(RunUndoTest, RefusesABackupOfAnotherUser) {
  if (!quimbrel_testing::runningAsRoot())
    GTEST_SKIP() << "only root can give a file to another user";
  ASSERT_EQ(::chown(kBackupFileName, 65534, 65534), 0);
  EXPECT_EQ(runCommand(undoCommand(1), kHere, out_.file(), err_.file()), 1);
  EXPECT_EQ(err_.text(),
            "quimbrel-clean: quimbrel.dat: Cannot undo: the backup quimbrel.dat~ is a file of "
            "another user's; nothing was changed. (refused at 0002:0802)\n");
  EXPECT_EQ(readDataFile(), bytesOf(randomImage(51)));
  // The data file's owner's backup is theirs to bring back.
  ASSERT_EQ(::chown("quimbrel.dat", 65534, 65534), 0);
  EXPECT_EQ(runCommand(undoCommand(1), kHere, out_.file(), err_.file()), 0);
  EXPECT_EQ(readDataFile(), bytesOf(randomImage(52)));
}

// A failure is one line that names the file, and leaves each name its file.
TEST_F(RunUndoTest, AFailureIsOneLineAndChangesNothing) {
  TestingFileSystem fs({failing(FsCall::Exchange, EIO)});
  EXPECT_EQ(runCommand(undoCommand(1, fs), kPupil, out_.file(), err_.file()), 1);
  EXPECT_EQ(out_.text(), "");
  EXPECT_TRUE(err_.text().starts_with(
      "quimbrel-clean: pupil 17/quimbrel.dat: I/O error 1005. (I/O code 1005 at 0001:"))
      << err_.text();
  EXPECT_EQ(readDataFile(), bytesOf(randomImage(51)));
  EXPECT_EQ(fileBytes(kBackupFileName), bytesOf(randomImage(52)));
}

class RunUndoSignalTest : public RunUndoTest, public ::testing::WithParamInterface<int> {};

// A signal that would end the run, coming while it changes the names,
// acts only once it is done and its line is written: never a data file
// and a backup that hold the same record.
TEST_P(RunUndoSignalTest, ASignalDuringTheUndoActsAfterIt) {
  const int signal = GetParam();
  EXPECT_EXIT(
      {
        TestingFileSystem fs({failing(FsCall::Exchange, EINVAL)});
        fs.before(FsCall::RenameNoReplace, "", [signal] { ::raise(signal); });
        runCommand(undoCommand(1, fs), kHere, stderr, stderr);
        ::_exit(0);  // not reached: the held signal acts as the undo ends
      },
      ::testing::KilledBySignal(signal), "^quimbrel.dat: its lists and those of its backup");
  EXPECT_EQ(readDataFile(), bytesOf(randomImage(52)));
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
