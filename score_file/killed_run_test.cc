#include "score_file/killed_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "score_file/backup_history.h"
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
using quimbrel_testing::writeFileBytes;

constexpr const char* kData = "quimbrel.dat";
const std::string kNewFile = ".quimbrel.dat.AAAAAAAAAAAA";  // a new file's name
const std::string kAsideOf10 = ".quimbrel.dat.~10~.BBBBBBBBBBBB";
const std::string kAsideOf3 = ".quimbrel.dat.~3~.CCCCCCCCCCCC";

// Records by a short name: "D" the data file's, "1" to "10" the backups'
// of the start, "N" a new record.
std::string record(const std::string& mark) {
  const uint32_t seed = mark == "D" ? 1 : mark == "N" ? 2 : 10 + std::stoul(mark);
  return bytesOf(randomImage(seed));
}

// Each name in the directory and the mark of the record it holds.
std::map<std::string, std::string> marks() {
  std::map<std::string, std::string> all;
  std::vector<std::string> known = {"D", "N"};
  for (int number = 1; number <= kBackupCount; ++number) known.push_back(std::to_string(number));
  for (const std::string& name : directoryEntries(".")) {
    std::string mark = "?";
    if (fs::is_symlink(name)) {
      mark = "link";
    } else {
      const std::string bytes = fileBytes(name);
      for (const std::string& each : known) {
        if (bytes == record(each)) mark = each;
      }
    }
    all.emplace(name, std::move(mark));
  }
  return all;
}

// The history of ten, by marks: backup n holds record n.
std::map<std::string, std::string> fullHistory() {
  std::map<std::string, std::string> names = {{kData, "D"}};
  for (int number = 1; number <= kBackupCount; ++number) {
    names[backupName(number)] = std::to_string(number);
  }
  return names;
}

class KilledRunTest : public ::testing::Test {
 protected:
  // Writes each name with the record its mark names ("=D" a second name
  // of the data file).
  static void make(const std::map<std::string, std::string>& names) {
    for (const std::string& name : directoryEntries(".")) fs::remove_all(name);
    for (const auto& [name, mark] : names) {
      if (mark != "=D") writeFileBytes(name, record(mark));
    }
    for (const auto& [name, mark] : names) {
      if (mark == "=D") fs::create_hard_link(kData, name);
    }
  }

  quimbrel_testing::ScratchWorkingDirectory scratch_{"killed"};
};

// What a killed run left, and what the next run makes of it: nothing that
// holds a record of no other name goes, the set-aside oldest gets its
// number back, and where the killed run had made its change, only what
// that run would have removed goes.
TEST_F(KilledRunTest, PutsRightWhatAKilledRunLeftAndLosesNoRecord) {
  std::map<std::string, std::string> shifted = fullHistory();  // the turnover up to 4
  for (int number = 10; number > 4; --number)
    shifted[backupName(number)] = std::to_string(number - 1);
  shifted.erase(backupName(4));
  shifted[kAsideOf10] = std::string("10");
  std::map<std::string, std::string> linked = fullHistory();  // room made, the link set
  for (int number = 10; number > 1; --number)
    linked[backupName(number)] = std::to_string(number - 1);
  linked[backupName(1)] = std::string("=D");
  linked[kAsideOf10] = std::string("10");
  std::map<std::string, std::string> copied = linked;  // the same with a copy
  copied[backupName(1)] = std::string("D");
  std::map<std::string, std::string> changed = linked;  // the change made, or written in place
  changed[kData] = std::string("N");
  changed[backupName(1)] = std::string("D");

  const struct {
    const char* what;
    std::map<std::string, std::string> left;
    std::map<std::string, std::string> after;
  } cases[] = {
      {"a new file that never took its name", {{kData, "D"}, {kNewFile, "N"}}, {{kData, "D"}}},
      {"a new file, the backup's copy", {{kData, "D"}, {kNewFile, "D"}}, {{kData, "D"}}},
      {"a new file while the data file is gone", {{kNewFile, "D"}}, {{kNewFile, "D"}}},
      {"the oldest set aside, its number free",
       [] {
         auto left = fullHistory();
         left.erase(backupName(10));
         left[kAsideOf10] = std::string("10");
         return left;
       }(),
       fullHistory()},
      {"the oldest set aside, room made up to 4", shifted, fullHistory()},
      {"room made, the newest linked to the data file", linked, fullHistory()},
      {"room made, the newest a copy of the data file's record", copied, fullHistory()},
      {"the change made, the oldest not yet dropped", changed,
       [&] {
         auto after = changed;
         after.erase(kAsideOf10);
         return after;
       }()},
      {"a set-aside file whose record a backup holds too",
       {{kData, "D"}, {backupName(1), "1"}, {kAsideOf10, "1"}},
       {{kData, "D"}, {backupName(1), "1"}}},
      {"the newest linked to the data file, room made up to 3",
       {{kData, "D"}, {backupName(1), "=D"}, {backupName(2), "1"}, {backupName(3), "2"}},
       {{kData, "D"}, {backupName(1), "1"}, {backupName(2), "2"}}},
      {"--undo=3 in place, the backup set aside and the copy named",
       {{kData, "D"},
        {backupName(1), "1"},
        {backupName(2), "2"},
        {backupName(3), "D"},
        {kAsideOf3, "3"}},
       {{kData, "D"}, {backupName(1), "1"}, {backupName(2), "2"}, {backupName(3), "3"}}},
      {"--undo=3 in place, the backup set aside",
       {{kData, "D"},
        {backupName(1), "1"},
        {backupName(2), "2"},
        {kAsideOf3, "3"},
        {kNewFile, "D"}},
       {{kData, "D"}, {backupName(1), "1"}, {backupName(2), "2"}, {backupName(3), "3"}}},
      {"--undo=3 in place, the record written",
       {{kData, "3"},
        {backupName(1), "1"},
        {backupName(2), "2"},
        {backupName(3), "D"},
        {kAsideOf3, "3"}},
       {{kData, "3"}, {backupName(1), "1"}, {backupName(2), "2"}, {backupName(3), "D"}}},
      {"nothing left: a gap stays",
       {{kData, "D"}, {backupName(2), "2"}},
       {{kData, "D"}, {backupName(2), "2"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    make(c.left);
    putRightWhatKilledRunsLeft(systemFileSystem());
    EXPECT_EQ(marks(), c.after);
  }
}

// What is not a regular file of this user's is never opened, moved or
// removed, whatever its name.
TEST_F(KilledRunTest, LeavesWhatIsNotThisUsersFileAlone) {
  writeFileBytes(kData, record("D"));
  writeFileBytes("victim", record("N"));
  fs::create_symlink("victim", kNewFile);
  fs::create_symlink("victim", kAsideOf10);
  ASSERT_EQ(::mkfifo(".quimbrel.dat.CCCCCCCCCCCC", 0600), 0);
  std::set<std::string> expected = {kAsideOf10, ".quimbrel.dat.CCCCCCCCCCCC", kNewFile, kData,
                                    "victim"};
  if (runningAsRoot()) {
    writeFileBytes(".quimbrel.dat.DDDDDDDDDDDD", record("N"));
    ASSERT_EQ(::chown(".quimbrel.dat.DDDDDDDDDDDD", 65533, 65533), 0);
    writeFileBytes(".quimbrel.dat.~2~.EEEEEEEEEEEE", record("2"));
    ASSERT_EQ(::chown(".quimbrel.dat.~2~.EEEEEEEEEEEE", 65533, 65533), 0);
    expected.insert(".quimbrel.dat.DDDDDDDDDDDD");
    expected.insert(".quimbrel.dat.~2~.EEEEEEEEEEEE");
  }
  putRightWhatKilledRunsLeft(systemFileSystem());
  const std::vector<std::string> names = directoryEntries(".");
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
  EXPECT_EQ(fileBytes("victim"), record("N"));
}

// A save puts right what a killed run left only where it holds the
// directory's lock: without it, another run could be in the middle of its
// save.
TEST_F(KilledRunTest, OnlyARunThatHoldsTheLockTakesLeftovers) {
  for (const bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "locked" : "on a file system without locks");
    auto left = fullHistory();
    left.erase(backupName(10));
    left[kAsideOf10] = std::string("10");
    left[kNewFile] = std::string("N");
    make(left);
    TestingFileSystem fileSystem;
    if (!locked) fileSystem.add(failing(FsCall::Flock, ENOLCK));
    LoadedScoreFile loaded = loadScoreFile(fileSystem);
    saveUnderLock(recordOf(randomImage(7)), loaded.target, fileSystem);
    EXPECT_EQ(fs::exists(kNewFile), !locked);
    EXPECT_EQ(fs::exists(kAsideOf10), !locked);
    EXPECT_EQ(fs::exists(backupName(10)), locked);
  }
}

}  // namespace
}  // namespace quimbrel
