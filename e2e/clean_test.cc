// --clean LIST...: the menu's cleaning from a script, with no terminal. The
// file after it is compared byte for byte with a copy of the same file
// cleaned through the menu's keys in a terminal.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/quimbrel_fixture.h"
#include "e2e/screens.h"

namespace quimbrel_e2e {
namespace {

constexpr std::string_view kAdding = "quimbrel.dat: High Score list of Adding is clean now.\n";
constexpr std::string_view kSubtracting =
    "quimbrel.dat: High Score list of Subtracting is clean now.\n";
constexpr std::string_view kMultiplying =
    "quimbrel.dat: High Score list of Multiplying is clean now.\n";
constexpr std::string_view kDividing = "quimbrel.dat: High Score list of Dividing is clean now.\n";

struct Cleaning {
  const char* name;
  std::vector<std::string> lists;
  std::string_view keys;  // the same in the menu
  std::vector<std::string_view> lines;

  friend void PrintTo(const Cleaning& param, std::ostream* out) { *out << param.name; }
};

class CleanTest : public QuimbrelTest {
 protected:
  // The sample with bytes behind the record, which a save cuts off.
  void writeLongSample() {
    writeSampleFile();
    original_ = readDataFile() + "behind the record";
    writeDataFile(original_);
  }

  PlainRun clean(std::vector<std::string> lists, SessionOptions options) {
    lists.insert(lists.begin(), "--clean");
    return runCommandLine(std::move(lists), std::move(options));
  }

  std::string original_;
};

class CleanListsTest : public CleanTest, public ::testing::WithParamInterface<Cleaning> {};

TEST_P(CleanListsTest, LeavesTheBytesTheMenusKeysLeave) {
  writeLongSample();
  const fs::path menuDirectory = directory_ / "menu";
  fs::create_directory(menuDirectory);
  fs::copy_file(dataFile_, menuDirectory / "quimbrel.dat");

  const PlainRun run = clean(GetParam().lists, session());
  ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
  std::string lines;
  for (const std::string_view line : GetParam().lines) lines += line;
  EXPECT_EQ(run.standardOutput, lines);
  EXPECT_EQ(run.standardError, "");
  EXPECT_EQ(temporaryFilesIn(directory_), std::vector<std::string>{});

  auto options = session();
  options.workingDirectory = menuDirectory.string();
  TerminalSession term(options);
  ASSERT_TRUE(term.expectScreen(kMenu));
  term.type(std::string(GetParam().keys) + "9");
  ASSERT_EQ(term.waitExit(), exitedWith(0));

  const std::string byTheMenu = fileBytes(menuDirectory / "quimbrel.dat");
  EXPECT_TRUE(sameFileBytes(byTheMenu, readDataFile()));
  EXPECT_TRUE(sameFileBytes(afterKeys(original_, GetParam().keys), byTheMenu))
      << "the menu itself is off";
}

INSTANTIATE_TEST_SUITE_P(
    Lists, CleanListsTest,
    ::testing::Values(
        Cleaning{"adding", {"adding"}, "1", {kAdding}},
        Cleaning{"subtracting", {"subtracting"}, "2", {kSubtracting}},
        Cleaning{"multiplying", {"multiplying"}, "3", {kMultiplying}},
        Cleaning{"dividing", {"dividing"}, "4", {kDividing}},
        Cleaning{"all", {"all"}, "5", {kAdding, kSubtracting, kMultiplying, kDividing}},
        Cleaning{"digits_4_2", {"4", "2"}, "42", {kDividing, kSubtracting}},
        // The all-lists tables over a single-list one: the order counts;
        // each list is told of once.
        Cleaning{"digit_1_then_all",
                 {"1", "all"},
                 "15",
                 {kAdding, kSubtracting, kMultiplying, kDividing}},
        Cleaning{"all_then_digit_3",
                 {"5", "multiplying"},
                 "53",
                 {kAdding, kSubtracting, kMultiplying, kDividing}},
        // The names as --show prints them, in any case, and --clean=LIST.
        Cleaning{"names_in_any_case", {"Dividing", "ADDING"}, "41", {kDividing, kAdding}},
        Cleaning{
            "with_equals", {"--clean=all"}, "5", {kAdding, kSubtracting, kMultiplying, kDividing}}),
    caseName);

// It takes nothing from the terminal it may run in: no screen, no title,
// no modes; only the confirmation line reaches it.
TEST_F(CleanTest, TakesNoTerminal) {
  writeLongSample();
  auto options = session();
  options.arguments = {"--clean", "dividing"};
  TerminalSession term(options);
  ASSERT_EQ(term.waitExit(), exitedWith(0));
  EXPECT_EQ(term.output(), "quimbrel.dat: High Score list of Dividing is clean now.\r\n");
  EXPECT_FALSE(term.altScreenEverEntered());
  EXPECT_EQ(describeModes(term.modesNow()), describeModes(term.modesAtStart()));
  EXPECT_TRUE(sameFileBytes(afterKeys(original_, "4"), readDataFile()));
}

// A wrong list is found before the file is looked at: a missing file is
// not reported, and a present one is not read.
TEST_F(CleanTest, AnUnknownListIsAUsageErrorBeforeAnythingIsRead) {
  for (const bool withFile : {false, true}) {
    if (withFile) writeLongSample();
    const PlainRun run = clean({"adding", "everything"}, session());
    EXPECT_EQ(run.status, exitedWith(2));
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_EQ(run.standardError,
              "quimbrel-clean: unknown list 'everything' (adding, subtracting, multiplying, "
              "dividing, all, or 1 to 5)\n"
              "Try 'quimbrel-clean --help' for more information.\n");
    if (withFile) {
      EXPECT_TRUE(sameFileBytes(original_, readDataFile()));
    } else {
      EXPECT_FALSE(fs::exists(dataFile_));
    }
  }
}

struct CleanFailure {
  const char* name;
  DataFileFault fault;
  bool longSample;          // the fault meets the sample with bytes behind the record
  const char* programName;  // a copy of the program under this name, or the build's
  std::string report;

  friend void PrintTo(const CleanFailure& param, std::ostream* out) { *out << param.name; }
};

class CleanFailureTest : public CleanTest, public ::testing::WithParamInterface<CleanFailure> {};

// One line on standard error that names the file, nothing on standard
// output, and the file exactly as it was, with no temporary file left.
TEST_P(CleanFailureTest, SaysWhatFailedInOneLineAndLeavesTheFile) {
  auto options = session();
  if (GetParam().longSample) writeLongSample();
  setUpFault(GetParam().fault, options);
  if (GetParam().programName != nullptr) runCopyNamed(options, GetParam().programName);
  if (HasFatalFailure()) return;
  const std::string before = dataFileState();

  const PlainRun run = clean({"all"}, options);
  EXPECT_EQ(run.status, exitedWith(1));
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_EQ(run.standardError, GetParam().report);
  EXPECT_TRUE(sameFileBytes(before, dataFileState()));
  EXPECT_EQ(temporaryFilesIn(directory_), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CleanFailureTest,
    ::testing::Values(CleanFailure{"Missing", DataFileFault::Missing, false, nullptr,
                                   ioFailureLine(2, "0001:0001", "File not found.")},
                      CleanFailure{"OneByteShort", DataFileFault::OneByteShort, false, nullptr,
                                   ioFailureLine(100, "0001:0002", "Read beyond end of file.")},
                      CleanFailure{"ReadOnly", DataFileFault::ReadOnly, true, nullptr,
                                   ioFailureLine(5, "0001:0001", "File access denied.")},
                      CleanFailure{"FileSizeLimit", DataFileFault::FullDisk, true, nullptr,
                                   ioFailureLine(101, "0001:0009", "Disk full.")},
                      // The line names the program by its own name, whatever a copy is called.
                      CleanFailure{"ProgramNamedWithEscapes", DataFileFault::Missing, false,
                                   "quimbrel\x1b[2J-clean",
                                   ioFailureLine(2, "0001:0001", "File not found.")}),
    caseName);

}  // namespace
}  // namespace quimbrel_e2e
