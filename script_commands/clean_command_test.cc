#include "script_commands/clean_command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "cleaner/reset_tables.h"
#include "run_control/own_executable.h"
#include "runner/failure_report.h"
#include "runner/game_directories.h"
#include "score_file/testing_file_system.h"
#include "score_file/testing_record_image.h"
#include "script_commands/dry_run_command.h"
#include "script_commands/score_listing.h"
#include "script_commands/testing_command_run.h"
#include "test_support/file_bytes.h"

namespace quimbrel {
namespace {

using quimbrel_testing::fileBytes;

using T = CleanTarget;

// What the menu's keys do, worked out from the tables directly.
ScoreRecord afterKeys(ScoreRecord record, std::string_view keys) {
  for (const char key : keys) {
    if (key == '5') {
      for (const ListKind kind : kAllListKinds) resetList(record, kind, allListsTable(kind));
    } else {
      const auto kind = static_cast<ListKind>(key - '1');
      resetList(record, kind, singleListTable(kind));
    }
  }
  return record;
}

struct Cleaning {
  std::vector<CleanTarget> targets;
  std::string_view keys;
};

TEST(CleanRecordTest, DoesWhatTheMenusKeysDo) {
  const Cleaning cleanings[] = {
      {{T::Adding}, "1"},
      {{T::Subtracting}, "2"},
      {{T::Multiplying}, "3"},
      {{T::Dividing}, "4"},
      {{T::All}, "5"},
      {{T::Dividing, T::Subtracting}, "42"},
      // The two tables of a list differ, so the order counts.
      {{T::Adding, T::All}, "15"},
      {{T::All, T::Adding}, "51"},
      {{T::Adding, T::Adding}, "11"},
  };
  const ScoreRecord original = recordOf(randomImage(21));
  for (const Cleaning& cleaning : cleanings) {
    SCOPED_TRACE(std::string("keys ") + std::string(cleaning.keys));
    ScoreRecord record = original;
    cleanRecord(record, cleaning.targets);
    EXPECT_TRUE(sameImage(imageOf(record), imageOf(afterKeys(original, cleaning.keys))));
  }
}

// What changed is decided by the bytes: a list counts as changed when any
// of its 300 bytes did, even one behind a name's length, and as clean
// already when none did; each list named is told once, in the order first
// named.
TEST(CleanRecordTest, SaysWhichListsItChanged) {
  ScoreRecord record = recordOf(randomImage(61));
  resetList(record, ListKind::Dividing, singleListTable(ListKind::Dividing));
  ScoreRecord cleaned = record;
  const std::vector<CleanTarget> some = {T::Dividing, T::Subtracting, T::Dividing};
  EXPECT_EQ(cleanRecord(cleaned, some),
            (std::vector<ListChange>{{ListKind::Dividing, false}, {ListKind::Subtracting, true}}));
  EXPECT_EQ(cleanRecord(cleaned, some),
            (std::vector<ListChange>{{ListKind::Dividing, false}, {ListKind::Subtracting, false}}));

  EXPECT_FALSE(anyChanged(cleanRecord(cleaned, some)));
  const std::vector<CleanTarget> all = {T::Multiplying, T::All};
  EXPECT_EQ(cleanRecord(cleaned, all), (std::vector<ListChange>{{ListKind::Multiplying, true},
                                                                {ListKind::Adding, true},
                                                                {ListKind::Subtracting, true},
                                                                {ListKind::Dividing, true}}));

  // Any of the 300 bytes counts, one behind a name's length too, and
  // nothing outside the list.
  const ScoreRecord before = recordOf(randomImage(63));
  ScoreRecord after = before;
  after.list(ListKind::Subtracting).entries[11].name.chars[19] ^= 1;
  after.gameData[0] ^= 1;
  EXPECT_TRUE(listDiffers(before, after, ListKind::Subtracting));
  EXPECT_FALSE(listDiffers(before, after, ListKind::Adding));
}

class RunCleanTest : public CommandRunTest {};

// The file as the command line named it, for the lines that name it.
const ReportOptions kPupil{.file = "pupil 17/quimbrel.dat"};
const ReportOptions kHere{};

TEST_F(RunCleanTest, SavesOnceAndSaysWhatItCleanedInWhichFile) {
  const Image image = randomImage(22);
  writeDataFile(bytesOf(image) + "behind the record");
  TestingFileSystem fs;
  const std::vector<CleanTarget> targets = {T::Subtracting, T::Dividing};

  EXPECT_EQ(
      runCommand(cleanCommand(targets, BackupChoice::None, fs), kPupil, out_.file(), err_.file()),
      0);
  EXPECT_EQ(out_.text(),
            "pupil 17/quimbrel.dat: High Score list of Subtracting is clean now.\n"
            "pupil 17/quimbrel.dat: High Score list of Dividing is clean now.\n");
  EXPECT_EQ(err_.text(), "");
  EXPECT_EQ(fs.calls(FsCall::Exchange), 1) << "one save for all the lists";
  const Image expected = imageOf(afterKeys(recordOf(image), "24"));
  EXPECT_EQ(readDataFile(), bytesOf(expected));
}

// The JSON of a cleaning and of its dry run tells each list as the file
// held it before and as the cleaning leaves it, so that one run shows
// what changed.
TEST_F(RunCleanTest, JsonTellsEachListBeforeAndAfterTheCleaning) {
  const Image image = randomImage(23);
  const ScoreRecord loaded = recordOf(image);
  const ScoreRecord cleaned = afterKeys(loaded, "2");
  const std::vector<CleanTarget> targets = {T::Subtracting};
  const std::string lists =
      R"("lists":[{"list":"Subtracting","changed":true,"entries":)" +
      entriesJson(cleaned.list(ListKind::Subtracting)) +
      ",\"entriesBefore\":" + entriesJson(loaded.list(ListKind::Subtracting)) + "}]";
  ReportOptions json = kHere;
  json.format = ListingFormat::Json;
  for (const bool dryRun : {true, false}) {
    SCOPED_TRACE(dryRun ? "dry run" : "cleaning");
    writeDataFile(bytesOf(image));
    MemoryStream out;
    const ScriptCommand command =
        dryRun ? dryRunCommand(targets) : cleanCommand(targets, BackupChoice::None);
    EXPECT_EQ(runCommand(command, json, out.file(), err_.file()), 0);
    EXPECT_NE(out.text().find(lists), std::string::npos) << out.text();
  }
  EXPECT_EQ(readDataFile(), bytesOf(imageOf(cleaned)));
}

// The backup is the file as loaded; where it cannot be kept, nothing is
// cleaned, and one line says why and how to clean without it. Lists that
// are clean already are not written again, and keep no backup.
TEST_F(RunCleanTest, KeepsTheFileAsLoadedOrCleansNothing) {
  const Image image = randomImage(25);
  const std::string loaded = bytesOf(image);
  writeDataFile(loaded);
  const std::vector<CleanTarget> targets = {T::All};
  const Image expected = imageOf(afterKeys(recordOf(image), "5"));
  EXPECT_EQ(runCommand(cleanCommand(targets, BackupChoice::Make), kHere, out_.file(), err_.file()),
            0);
  EXPECT_EQ(err_.text(), "");
  EXPECT_EQ(fileBytes("quimbrel.dat~"), loaded);
  EXPECT_EQ(readDataFile(), bytesOf(expected));

  TestingFileSystem again;
  EXPECT_EQ(
      runCommand(cleanCommand(targets, BackupChoice::Make, again), kHere, out_.file(), err_.file()),
      0);
  EXPECT_EQ(again.calls(FsCall::Open, "quimbrel.dat"), 2) << "only the lock and the load";
  EXPECT_EQ(again.calls(FsCall::Rename) + again.calls(FsCall::Exchange) + again.calls(FsCall::Link),
            0);
  EXPECT_FALSE(std::filesystem::exists("quimbrel.dat.~2~"));

  std::filesystem::remove("quimbrel.dat~");
  std::filesystem::create_directory("quimbrel.dat~");
  writeDataFile(loaded);
  MemoryStream out;
  MemoryStream err;
  EXPECT_EQ(runCommand(cleanCommand(targets, BackupChoice::Make), kHere, out.file(), err.file()),
            1);
  EXPECT_EQ(out.text(), "");
  EXPECT_EQ(err.text(),
            "quimbrel-clean: quimbrel.dat: Nothing was cleaned: no backup can be kept in "
            "quimbrel.dat~ (quimbrel.dat~ is a directory, not a file); --no-backup cleans without "
            "one. (refused at 0002:0901)\n");
  EXPECT_EQ(readDataFile(), loaded);
  EXPECT_EQ(runCommand(cleanCommand(targets, BackupChoice::None), kHere, out.file(), err.file()),
            0);
  EXPECT_EQ(readDataFile(), bytesOf(expected));
}

struct CleanFailure {
  const char* what;
  std::vector<FsFault> faults;
  bool withFile;
  std::string message;  // with the code; each check has its own location
};

TEST_F(RunCleanTest, AFailureIsOneLineOnStandardErrorAndLeavesTheFile) {
  const CleanFailure failures[] = {
      {"no file", {}, false, "File not found. (I/O code 2 at 0001:"},
      {"the load's open refused",  // the lock's comes first
       {failing(FsCall::Open, EACCES, 2, "quimbrel.dat")},
       true,
       "File access denied. (I/O code 5 at 0001:"},
      {"a full disk",
       {failing(FsCall::Pwrite, ENOSPC), failing(FsCall::Fallocate, ENOSPC)},
       true,
       "Disk full. (I/O code 101 at 0001:"},
      {"the exchange refused",
       {failing(FsCall::Exchange, EIO)},
       true,
       "I/O error 1005. (I/O code 1005 at 0001:"},
  };
  const Image image = randomImage(23);
  const std::string bytes = bytesOf(image);
  for (const CleanFailure& failure : failures) {
    SCOPED_TRACE(failure.what);
    std::filesystem::remove("quimbrel.dat");
    if (failure.withFile) writeDataFile(bytes);
    TestingFileSystem fs(failure.faults);
    MemoryStream out;
    MemoryStream err;
    const std::vector<CleanTarget> targets = {T::All};

    EXPECT_EQ(
        runCommand(cleanCommand(targets, BackupChoice::None, fs), kPupil, out.file(), err.file()),
        1);
    EXPECT_TRUE(fs.allFaultsHit());
    EXPECT_EQ(out.text(), "") << "nothing is clean";
    const std::string report = err.text();
    EXPECT_TRUE(report.starts_with("quimbrel-clean: pupil 17/quimbrel.dat: " + failure.message))
        << report;
    EXPECT_TRUE(report.ends_with(")\n")) << report;
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
    if (failure.withFile) {
      EXPECT_EQ(readDataFile(), bytes);
    } else {
      EXPECT_FALSE(std::filesystem::exists("quimbrel.dat"));
    }
  }
}

// Ctrl+C while the backup and the save run acts only once both are done
// and the lines that say so are written: the file holds the whole new
// record and the backup the old one, and the process then ends by the
// signal, as it would have at once, so that a shell's loop stops too.
TEST_F(RunCleanTest, AnInterruptDuringTheSavesActsAfterThemAndTheirLines) {
  const Image image = randomImage(24);
  writeDataFile(bytesOf(image));
  EXPECT_EXIT(
      {
        TestingFileSystem fs;
        fs.before(FsCall::Link, "", [] { ::raise(SIGINT); });  // the backup's
        const std::vector<CleanTarget> all = {T::All};
        runCommand(cleanCommand(all, BackupChoice::Make, fs), kPupil, stderr, stderr);
        ::_exit(0);  // not reached: the held signal acts once the lines are out
      },
      ::testing::KilledBySignal(SIGINT),
      "^pupil 17/quimbrel.dat: High Score list of Adding is clean now.\n(.*\n){3}$");
  const Image expected = imageOf(afterKeys(recordOf(image), "5"));
  EXPECT_EQ(readDataFile(), bytesOf(expected));
  EXPECT_EQ(fileBytes("quimbrel.dat~"), bytesOf(image));
}

// The work is done: a script that takes the exit code for the file's
// state must not clean again, nor believe the file as it was.
TEST_F(RunCleanTest, AFailedWriteOfTheLinesIsSaidButTheCleaningStands) {
  const Image image = randomImage(24);
  writeDataFile(bytesOf(image));
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  const std::vector<CleanTarget> targets = {T::Adding};

  EXPECT_EQ(runCommand(cleanCommand(targets, BackupChoice::None), kPupil, full, err_.file()), 0);
  std::fclose(full);
  EXPECT_EQ(err_.text(),
            "quimbrel-clean: pupil 17/quimbrel.dat: Done, but its report to standard output "
            "failed: No space left on device. (write error at 0002:0602)\n");
  const Image expected = imageOf(afterKeys(recordOf(image), "1"));
  EXPECT_EQ(readDataFile(), bytesOf(expected));
}

}  // namespace
}  // namespace quimbrel
