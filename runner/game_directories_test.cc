#include "runner/game_directories.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "run_control/io_failure.h"
#include "score_file/testing_record_image.h"
#include "script_commands/clean_command.h"
#include "script_commands/show_command.h"
#include "script_commands/testing_command_run.h"
#include "test_support/file_bytes.h"
#include "test_support/scratch_directory.h"
#include "test_support/test_user.h"

namespace quimbrel {
namespace {

namespace fs = std::filesystem;
using quimbrel_testing::fileBytes;
using quimbrel_testing::writeFileBytes;

TEST(OperandDirectoryTest, ADataFileStandsForItsDirectory) {
  const struct {
    const char* operand;
    std::optional<std::string> directory;
  } cases[] = {
      {"pupil01", "pupil01"},
      {"pupil01/", "pupil01/"},
      {"pupil01/quimbrel.dat", "pupil01/"},
      {"/srv/q/anna/quimbrel.dat", "/srv/q/anna/"},
      {"/quimbrel.dat", "/"},
      {"quimbrel.dat", std::nullopt},
      {"quimbrel.dat/", "quimbrel.dat/"},
      {"a/quimbrel.dat~", "a/quimbrel.dat~"},
      {"a/xquimbrel.dat", "a/xquimbrel.dat"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(operandDirectory(c.operand), c.directory) << c.operand;
}

// What the system says of a directory that cannot be entered, in the
// codes of the table: a missing one reads as a missing directory on the
// way to the file does.
TEST(EnterDirectoriesTest, EntersStepByStepOrRaisesAtItsOwnLocation) {
  quimbrel_testing::ScratchWorkingDirectory scratch("unit");
  fs::create_directories("pupils/anna");
  writeFileBytes("plain", "x");
  const struct {
    std::vector<std::string> steps;
    int16_t code;  // 0: entered
  } cases[] = {
      {{"pupils", "anna"}, 0},
      {{"..", "bram"}, io_code::kInvalidFilename},
      {{"/nonexistent", "x"}, io_code::kInvalidFilename},
      {{"plain"}, io_code::kInvalidFilename},
      {{""}, io_code::kInvalidFilename},
      {{std::string(5000, 'd')}, io_code::kInvalidFilename},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.steps));
    ASSERT_EQ(::chdir(scratch.path().c_str()), 0);
    try {
      enterDirectories(c.steps);
      EXPECT_EQ(c.code, 0);
      EXPECT_EQ(fs::current_path(), scratch.path() / "pupils" / "anna");
    } catch (const IoFailure& failure) {
      EXPECT_EQ(failure.code(), c.code);
      EXPECT_EQ(failure.location(), 0x00020A01u);
    }
  }
}

TEST(EnterDirectoriesTest, ADirectoryClosedToThisUserIsAccessDenied) {
  if (quimbrel_testing::runningAsRoot()) GTEST_SKIP() << "root enters any directory";
  quimbrel_testing::ScratchWorkingDirectory scratch("unit");
  fs::create_directory("closed");
  ASSERT_EQ(::chmod("closed", 0), 0);
  try {
    enterDirectories(std::vector<std::string>{"closed"});
    ADD_FAILURE() << "entered a closed directory";
  } catch (const IoFailure& failure) {
    EXPECT_EQ(failure.code(), io_code::kAccessDenied);
  }
}

// Three pupils' directories, each with its own data file but bram's; the
// runs start in the test's directory.
class EachDirectoryTest : public CommandRunTest {
 protected:
  void SetUp() override {
    CommandRunTest::SetUp();
    start_ = fs::current_path();
    for (const char* pupil : {"games/anna", "games/bram", "games/cato"})
      fs::create_directories(pupil);
    writeFileBytes("games/anna/quimbrel.dat", bytesOf(randomImage(71)));
    writeFileBytes("games/cato/quimbrel.dat", bytesOf(randomImage(72)));
  }
  void TearDown() override { fs::current_path(start_); }

  fs::path start_;
};

// Each directory is its own run, found from where the run began, whatever
// the one before did; a failure in one stops none of the others, and the
// exit code says that one failed.
TEST_F(EachDirectoryTest, RunsInEachDirectoryFromWhereItBegan) {
  const std::vector<CleanTarget> all = {CleanTarget::All};
  const ScriptRun run{.entered = {"games"}, .operands = {"anna", "bram", "cato/quimbrel.dat"}};
  EXPECT_EQ(
      runInEachDirectory(cleanCommand(all, BackupChoice::Make), run, out_.file(), err_.file()), 1);
  fs::current_path(start_);
  const std::vector<std::string> lines = quimbrel_testing::linesOf(out_.text());
  ASSERT_EQ(lines.size(), 8u) << out_.text();
  EXPECT_EQ(lines.front(), "games/anna/quimbrel.dat: High Score list of Adding is clean now.");
  EXPECT_EQ(lines.back(), "games/cato/quimbrel.dat: High Score list of Dividing is clean now.");
  EXPECT_EQ(err_.text(),
            "quimbrel-clean: games/bram/quimbrel.dat: File not found. (I/O code 2 at 0001:0001)\n");
  for (const char* pupil : {"games/anna", "games/cato"}) {
    EXPECT_TRUE(fs::exists(fs::path(pupil) / "quimbrel.dat~")) << pupil << ": its own backup";
  }
  EXPECT_FALSE(fs::exists("quimbrel.dat~"));

  // Every one succeeding: exit code 0.
  MemoryStream out;
  const ScriptRun twice{.operands = {"games/anna", "games/cato/"}, .quiet = true};
  EXPECT_EQ(
      runInEachDirectory(cleanCommand(all, BackupChoice::Make), twice, out.file(), err_.file()), 0);
  EXPECT_EQ(out.text(), "") << "quiet";
}

// A directory that cannot be entered is one run's failure like any other,
// with its JSON object; the others go on, and so do the runs after it.
TEST_F(EachDirectoryTest, ADirectoryThatCannotBeEnteredFailsItsRunAlone) {
  const ScriptRun run{.operands = {"games/nobody", "games/anna", "games/bram"},
                      .format = ListingFormat::Json,
                      .quiet = true};
  EXPECT_EQ(runInEachDirectory(showCommand(ShowSource::DataFile, 1), run, out_.file(), err_.file()),
            1);
  EXPECT_EQ(err_.text(),
            "quimbrel-clean: games/nobody/quimbrel.dat: Invalid filename. (I/O code 3 at "
            "0002:0A01)\n"
            "quimbrel-clean: games/bram/quimbrel.dat: File not found. (I/O code 2 at 0001:0001)\n");
  // Quiet: only the failures' objects.
  EXPECT_EQ(out_.text(),
            R"({"formatVersion":2,"command":"show","file":"games/nobody/quimbrel.dat",)"
            R"("changed":false,"error":{"message":"Invalid filename","code":3,)"
            R"("kind":"I/O code 3","location":"0002:0A01"}})"
            "\n"
            R"({"formatVersion":2,"command":"show","file":"games/bram/quimbrel.dat",)"
            R"("changed":false,"error":{"message":"File not found","code":2,)"
            R"("kind":"I/O code 2","location":"0001:0001"}})"
            "\n");
}

// Without operands the run is where -C leads, or where it began.
TEST_F(EachDirectoryTest, WithoutOperandsRunsWhereTheDirectoriesLead) {
  const ScriptRun run{.entered = {"games", "anna"}};
  EXPECT_EQ(runInEachDirectory(showCommand(ShowSource::DataFile, 1), run, out_.file(), err_.file()),
            0);
  EXPECT_TRUE(out_.text().ends_with("Backup: none (games/anna/quimbrel.dat~ does not exist)\n"))
      << out_.text();
  fs::current_path(start_);
  MemoryStream err;
  EXPECT_EQ(runInEachDirectory(showCommand(ShowSource::DataFile, 1), {}, out_.file(), err.file()),
            1);
  EXPECT_EQ(err.text(),
            "quimbrel-clean: quimbrel.dat: File not found. (I/O code 2 at 0001:0001)\n");
}

}  // namespace
}  // namespace quimbrel
