// Saves that fail for real after key 1: the report comes up in its box over
// the console, which already shows the command's lines, and the data file
// stays exactly as it was.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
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

enum class Fault {
  DirectoryRemoved,
  NoFreeDescriptor,
  DeletedInAClosedDirectory,
  FileSizeLimit,
  FileSizeLimitInPlace,
};

struct SaveFailure {
  const char* name;
  Fault fault;
  std::string_view location;
  std::string_view message;
  int code;

  friend void PrintTo(const SaveFailure& param, std::ostream* out) { *out << param.name; }
};

class SaveFailureTest : public QuimbrelTest, public ::testing::WithParamInterface<SaveFailure> {
 protected:
  void TearDown() override {
    fs::permissions(directory_, fs::perms(0755));
    QuimbrelTest::TearDown();
  }

  // Sets up the data file and the program's run for the fault; skips the
  // test where this machine cannot make it.
  void prepare(SessionOptions& options) {
    switch (GetParam().fault) {
      case Fault::DirectoryRemoved:
        // The program runs in a directory of its own; a second link keeps
        // the data file's bytes to look at once the directory is gone.
        useWorkDirectory(options, "work");
        writeSampleFile();
        fs::create_hard_link(dataFile_, directory_ / "kept.dat");
        keptFile_ = directory_ / "kept.dat";
        break;
      case Fault::NoFreeDescriptor:
        writeSampleFile();
        // A sanitizer build's leak check at the end needs descriptors of
        // its own; the test leaves the program none.
        options.extraEnvironment.push_back({"ASAN_OPTIONS", "detect_leaks=0"});
        break;
      case Fault::DeletedInAClosedDirectory:
        writeSampleFile();
        runUnprivileged(options);
        break;
      case Fault::FileSizeLimit:
        setUpFault(DataFileFault::FullDisk, options);
        break;
      case Fault::FileSizeLimitInPlace:
        // A file with a second name is written in place; the limit of
        // 2 KiB would let half the record in.
        writeSampleFile();
        fs::create_hard_link(dataFile_, directory_ / "twin.dat");
        options.limits = {{RLIMIT_FSIZE, 2048}};
        break;
    }
    if (keptFile_.empty()) keptFile_ = dataFile_;
    original_ = readDataFile();
  }

  // While the menu waits.
  void strike(TerminalSession& term) {
    switch (GetParam().fault) {
      case Fault::DirectoryRemoved:
        fs::remove_all(workDirectory_);
        break;
      case Fault::NoFreeDescriptor:
        takeFreeDescriptors(term);
        break;
      case Fault::DeletedInAClosedDirectory:
        fs::remove(dataFile_);
        fs::permissions(directory_, fs::perms(0555));
        break;
      case Fault::FileSizeLimit:
      case Fault::FileSizeLimitInPlace:
        break;
    }
  }

  void useWorkDirectory(SessionOptions& options, const char* name) {
    workDirectory_ = directory_ / name;
    fs::create_directory(workDirectory_);
    dataFile_ = workDirectory_ / "quimbrel.dat";
    options.workingDirectory = workDirectory_.string();
  }

  fs::path workDirectory_;
  fs::path keptFile_;  // where the data file's bytes can be read afterwards
  std::string original_;
};

TEST_P(SaveFailureTest, ReportsOverTheCleanLinesAndLeavesTheFileAsItWas) {
  auto options = session();
  options.captureStandardError = true;
  prepare(options);
  if (IsSkipped() || HasFatalFailure()) return;

  TerminalSession term(options);
  ASSERT_TRUE(term.expectScreen(kMenu));
  strike(term);
  term.type("1");
  ASSERT_TRUE(term.expectScreen(reportOverAfter1(GetParam().location, GetParam().message)));
  EXPECT_EQ(term.title(), titleFor(options.program)) << "the title stays while the box is up";

  term.type("\r");
  ASSERT_TRUE(
      term.expectScreen(withLastRow(withoutCaret(kAfter1), inactiveNotice(options.program))));
  EXPECT_TRUE(term.expectTitle(inactiveTitle(options.program)));
  term.type("\x04");
  ASSERT_EQ(term.waitExit(), exitedWith(1));
  EXPECT_TRUE(terminalGivenBack(term));
  // The report was in the box; once the terminal is back, the box's
  // report in one line of its own. The save failed before the backup was
  // kept: there is nothing to say of that.
  EXPECT_EQ(term.standardError(),
            "quimbrel-clean: quimbrel.dat: " + std::string(GetParam().message) + " (I/O code " +
                std::to_string(GetParam().code) + " at " + std::string(GetParam().location) +
                ")\n");

  if (GetParam().fault == Fault::DeletedInAClosedDirectory) {
    EXPECT_FALSE(fs::exists(dataFile_)) << "the save made a data file after all";
  } else {
    EXPECT_TRUE(sameFileBytes(original_, fileBytes(keptFile_)));
  }
  if (fs::exists(dataFile_.parent_path())) {
    EXPECT_EQ(temporaryFilesIn(dataFile_.parent_path()), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SaveFailureTest,
    ::testing::Values(SaveFailure{"DirectoryRemoved", Fault::DirectoryRemoved, "0001:0007",
                                  "Invalid filename.", 3},
                      SaveFailure{"NoFreeDescriptor", Fault::NoFreeDescriptor, "0001:0053",
                                  "Too many open files.", 4},
                      SaveFailure{"DeletedInAClosedDirectory", Fault::DeletedInAClosedDirectory,
                                  "0001:0007", "File access denied.", 5},
                      SaveFailure{"FileSizeLimit", Fault::FileSizeLimit, "0001:0009", "Disk full.",
                                  101},
                      SaveFailure{"FileSizeLimitInPlace", Fault::FileSizeLimitInPlace, "0001:0031",
                                  "Disk full.", 101}),
    caseName);

}  // namespace
}  // namespace quimbrel_e2e
