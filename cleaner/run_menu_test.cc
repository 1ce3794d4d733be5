#include "cleaner/run_menu.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cleaner/menu_screen.h"
#include "run_control/io_failure.h"
#include "run_control/run_console.h"
#include "score_file/score_record.h"
#include "score_file/testing_file_system.h"
#include "test_support/scratch_directory.h"

namespace quimbrel {
namespace {

using Log = std::vector<std::string>;

// A console that records each call into the shared log and types the keys
// of its script; with the script used up, the user interrupts.
class RecordingConsole final : public TextConsole {
 public:
  RecordingConsole(Log& log, std::string keys) : log_(log), keys_(std::move(keys)) {}

  // The nth writeText with characters (from 1) fails with `code`.
  void failWrite(int nth, int16_t code) {
    failingWrite_ = nth;
    failingCode_ = code;
  }

  void moveCursor(int16_t column, int16_t row) override {
    log_.push_back("move " + std::to_string(column) + "," + std::to_string(row));
  }
  int16_t writeText(std::string_view text) override {
    log_.push_back("write " + std::string(text));
    if (!text.empty() && ++writes_ == failingWrite_) return failingCode_;
    return 0;
  }
  void showWritten() override { log_.push_back("show"); }
  char waitKey() override {
    if (keys_.empty()) {
      log_.push_back("interrupt");
      throw RunEnd{kExitInterrupt};
    }
    const char key = keys_.front();
    keys_.erase(0, 1);
    log_.push_back(std::string("key ") + (key == '\x1b' ? "ESC" : std::string(1, key)));
    return key;
  }
  void closeConsole() override { log_.push_back("close"); }

 private:
  Log& log_;
  std::string keys_;
  int writes_ = 0;
  int failingWrite_ = 0;
  int16_t failingCode_ = 0;
};

// The real file system, with each run of writes to a file noted in the
// log as one "save".
class RecordingFileSystem {
 public:
  explicit RecordingFileSystem(Log& log) {
    fileSystem_.before(
        FsCall::Pwrite, "",
        [&log] {
          if (log.empty() || log.back() != "save") log.push_back("save");
        },
        TestingFileSystem::kEveryCall);
  }
  FileSystem& fileSystem() { return fileSystem_; }

 private:
  TestingFileSystem fileSystem_;
};

// Each test runs in a fresh directory of its own, with a data file of
// zeros unless it removes it.
class RunMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream("quimbrel.dat", std::ios::binary) << std::string(kRecordSize, '\0');
  }

  // Runs the menu on `keys` and returns how its run ended.
  int run(RecordingConsole& console) {
    RecordingFileSystem recording(log_);
    LinesAfterRun lines;
    try {
      runMenu(console, lines, kScoreFileName, BackupChoice::None, recording.fileSystem());
      return kExitNormal;
    } catch (const RunEnd& end) {
      return end.exitCode;
    }
  }

  // What the log holds from the first key on.
  Log fromFirstKey() const {
    for (std::size_t i = 0; i < log_.size(); ++i) {
      if (log_[i].starts_with("key ")) return Log(log_.begin() + i, log_.end());
    }
    return {};
  }

  quimbrel_testing::ScratchWorkingDirectory scratch_{"menu"};
  Log log_;
};

Log moveAndWrite(int column, int row, std::string_view text) {
  return {"move " + std::to_string(column) + "," + std::to_string(row),
          "write " + std::string(text)};
}

void append(Log& log, const Log& more) {
  log.insert(log.end(), more.begin(), more.end());
}

const Log kPrompt = {"move 8,20", "write "};

TEST_F(RunMenuTest, LoadsThenDrawsTheMenuOnceThenWaitsAtThePrompt) {
  RecordingConsole console(log_, "9");
  EXPECT_EQ(run(console), kExitNormal);
  Log expected;
  for (const ScreenLine& line : kMenuLines)
    append(expected, moveAndWrite(line.column, line.row, line.text));
  append(expected, kPrompt);
  append(expected, {"key 9", "close"});
  EXPECT_EQ(log_, expected);
}

// For each command: the record in memory, then its lines on the screen,
// shown, then the one save; then the prompt again.
TEST_F(RunMenuTest, EachCommandWritesItsLinesShowsThemThenSaves) {
  struct Case {
    char key;
    Log between;  // from the key to the next prompt
  };
  std::vector<Case> cases;
  for (ListKind kind : kAllListKinds) {
    Log between = {std::string("key ") + static_cast<char>('0' + listNumber(kind))};
    append(between, moveAndWrite(8, listLineRow(kind), cleanLine(kind)));
    append(between, moveAndWrite(8, confirmationRow(kind), confirmLine(kind)));
    append(between, {"show", "save"});
    cases.push_back({static_cast<char>('0' + listNumber(kind)), between});
  }
  Log allLists = {"key 5"};
  for (ListKind kind : kAllListKinds)
    append(allLists, moveAndWrite(8, listLineRow(kind), cleanLine(kind)));
  for (ListKind kind : kAllListKinds) {
    append(allLists, moveAndWrite(8, confirmationRow(kind), allListsConfirmLine(kind)));
  }
  append(allLists, {"show", "save"});
  cases.push_back({'5', allLists});

  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("key ") + c.key);
    log_.clear();
    RecordingConsole console(log_, std::string(1, c.key) + "\x1b");
    EXPECT_EQ(run(console), kExitNormal);
    Log expected = c.between;
    append(expected, kPrompt);
    append(expected, {"key ESC", "close"});
    EXPECT_EQ(fromFirstKey(), expected);
  }
}

TEST_F(RunMenuTest, OtherKeysDoNothingAndTheLoopGoesOnUntilTheInterrupt) {
  RecordingConsole console(log_, "0678a \r\b");
  EXPECT_EQ(run(console), kExitInterrupt);
  EXPECT_EQ(fromFirstKey(), (Log{"key 0", "key 6", "key 7", "key 8", "key a", "key  ", "key \r",
                                 "key \b", "interrupt"}));
}

// A failed write raises at once: nothing more is written, and the command's
// save does not happen.
TEST_F(RunMenuTest, AFailedWriteEndsTheRunBeforeTheSave) {
  RecordingConsole console(log_, "2");
  console.failWrite(kMenuLines.size() + 2, 105);  // the confirmation line
  try {
    run(console);
    ADD_FAILURE() << "the failure did not raise";
  } catch (const IoFailure& failure) {
    EXPECT_EQ(failure.code(), 105);
    EXPECT_EQ(failure.location(), 0x00020302u);  // list 2's confirmation line
  }
  Log expected = {"key 2"};
  append(expected, moveAndWrite(8, 10, cleanLine(ListKind::Subtracting)));
  append(expected, moveAndWrite(8, 17, confirmLine(ListKind::Subtracting)));
  EXPECT_EQ(fromFirstKey(), expected);
}

// The file that a save replaced goes once the directory's lock is free:
// freeing it can take longer than the save, and another run may be waiting.
TEST_F(RunMenuTest, TheReplacedFileIsClosedOnceTheLockIsFree) {
  TestingFileSystem fileSystem;
  Log closes;
  for (const std::string path : {".", "quimbrel.dat"}) {
    fileSystem.before(
        FsCall::Close, path, [&closes, path] { closes.push_back(path); },
        TestingFileSystem::kEveryCall);
  }
  RecordingConsole console(log_, "12\x1b");
  LinesAfterRun lines;
  runMenu(console, lines, kScoreFileName, BackupChoice::None, fileSystem);
  // The load's close, then for each save the lock's (on the data file, on
  // the directory) and the replaced file's.
  EXPECT_EQ(closes, (Log{"quimbrel.dat", "quimbrel.dat", ".", "quimbrel.dat", "quimbrel.dat", ".",
                         "quimbrel.dat"}));
}

TEST_F(RunMenuTest, AFailedLoadDrawsNothing) {
  std::filesystem::remove("quimbrel.dat");
  RecordingConsole console(log_, "1");
  try {
    run(console);
    ADD_FAILURE() << "the failure did not raise";
  } catch (const IoFailure& failure) {
    EXPECT_EQ(failure.code(), 2);
  }
  EXPECT_EQ(log_, Log{});
}

}  // namespace
}  // namespace quimbrel
