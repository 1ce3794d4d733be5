/*
 * Runs the command that showCommand builds through runCommand, in a scratch directory, and
 * compares the exit code, both streams and the file system calls with what is expected. The data
 * is read from the current directory; the path in the options, such as games/quimbrel.dat, only
 * appears in the output, so no test creates that directory. TestingFileSystem counts calls and
 * injects faults, which lets a test check that nothing was written or left open.
 */
#include "script_commands/show_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "runner/game_directories.h"
#include "score_file/testing_file_system.h"
#include "score_file/testing_record_image.h"
#include "script_commands/score_listing.h"
#include "script_commands/testing_command_run.h"

namespace quimbrel {
namespace {

class RunShowTest : public CommandRunTest {};

TEST_F(RunShowTest, ListsTheFileInEitherFormatAndWritesNothing) {
  const Image image = randomImage(31);
  // Six bytes beyond the record: the listing must come out as if they were absent, and the
  // comparison after the loop needs them still in place.
  const std::string bytes = bytesOf(image) + "behind";
  writeDataFile(bytes);
  for (const ListingFormat format : {ListingFormat::Text, ListingFormat::Json}) {
    MemoryStream out;
    MemoryStream err;
    TestingFileSystem fs;
    EXPECT_EQ(runCommand(showCommand(ShowSource::DataFile, 1, fs),
                         {.file = "games/quimbrel.dat", .format = format}, out.file(), err.file()),
              0);
    // listsJson and listingText supply the lists here, so this pins what stands around them, not
    // how a list is formatted.
    EXPECT_EQ(out.text(),
              format == ListingFormat::Json
                  ? R"({"formatVersion":2,"command":"show","file":"games/quimbrel.dat","lists":)" +
                        listsJson(recordOf(image)) + ",\"backup\":null,\"backups\":[]}\n"
                  : listingText(recordOf(image)) + "\n" +
                        "Backup: none (games/quimbrel.dat~ does not exist)\n");
    EXPECT_EQ(err.text(), "");
    EXPECT_EQ(fs.calls(FsCall::Pwrite) + fs.calls(FsCall::Rename) + fs.calls(FsCall::Exchange) +
                  fs.calls(FsCall::Ftruncate),
              0);
    EXPECT_TRUE(fs.openDescriptors().empty());
  }
  EXPECT_EQ(readDataFile(), bytes);
}

// --backup lists the backup, and names it with its directory, in its
// object and in the refusal where there is none.
TEST_F(RunShowTest, ABackupIsNamedWithItsDirectory) {
  writeDataFile(bytesOf(randomImage(32)));
  // Built once and run twice: the backup written between the runs must be found, so the look-up
  // belongs to the run and not to showCommand.
  const ScriptCommand second = showCommand(ShowSource::Backup, 2);
  EXPECT_EQ(second.fileName, "quimbrel.dat.~2~");
  MemoryStream err;
  EXPECT_EQ(runCommand(second, {.file = "games/quimbrel.dat.~2~"}, out_.file(), err.file()), 1);
  EXPECT_EQ(err.text(),
            "quimbrel-clean: games/quimbrel.dat.~2~: No backup to show: games/quimbrel.dat.~2~ "
            "does not exist. (refused at 0002:0701)\n");

  quimbrel_testing::writeFileBytes("quimbrel.dat.~2~", bytesOf(randomImage(33)));
  EXPECT_EQ(runCommand(second, {.file = "games/quimbrel.dat.~2~", .format = ListingFormat::Json},
                       out_.file(), err_.file()),
            0);
  // out_ also took the refused run's output, so this exact match shows that the refusal wrote
  // nothing there.
  EXPECT_EQ(out_.text(),
            R"({"formatVersion":2,"command":"show","file":"games/quimbrel.dat.~2~","lists":)" +
                listsJson(recordOf(randomImage(33))) + "}\n");
}

TEST_F(RunShowTest, AFailedLoadIsOneLineOnStandardError) {
  struct Case {
    const char* what;
    std::string bytes;  // empty: no file
    std::vector<FsFault> faults;
    // Ends at the colon after 0001, so the rest of the location may change without breaking a
    // case.
    std::string message;
  };
  const Case cases[] = {
      {"no file", "", {}, "File not found. (I/O code 2 at 0001:"},
      {"a short file",
       std::string(2230, 'x'),
       {},
       "Read beyond end of file. (I/O code 100 at 0001:"},
      {"no free descriptor",
       std::string(2231, 'x'),
       {failing(FsCall::Open, EMFILE)},
       "Too many open files. (I/O code 4 at 0001:"},
      {"a failing disk",
       std::string(2231, 'x'),
       {failing(FsCall::Read, EIO)},
       "I/O error 1005. (I/O code 1005 at 0001:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the previous case's file; with none there, as on the first pass, remove returns false
    // and does not throw.
    std::filesystem::remove("quimbrel.dat");
    if (!c.bytes.empty()) writeDataFile(c.bytes);
    TestingFileSystem fs(c.faults);
    MemoryStream out;
    MemoryStream err;
    EXPECT_EQ(runCommand(showCommand(ShowSource::DataFile, 1, fs),
                         {.file = "pupil 17/quimbrel.dat"}, out.file(), err.file()),
              1);
    EXPECT_EQ(out.text(), "");
    // Each check has its own location; the part of the program is the file's.
    const std::string line = err.text();
    EXPECT_TRUE(line.starts_with("quimbrel-clean: pupil 17/quimbrel.dat: " + c.message)) << line;
    EXPECT_TRUE(line.ends_with(")\n")) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    EXPECT_TRUE(fs.openDescriptors().empty());
  }
}

}  // namespace
}  // namespace quimbrel
