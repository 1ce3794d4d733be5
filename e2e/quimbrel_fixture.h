// Each test runs the real quimbrel-clean in a fresh directory of its own
// that holds the data file the test puts there.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "terminal_harness/plain_run.h"
#include "terminal_harness/terminal_session.h"
#include "test_support/faults.h"
#include "test_support/file_bytes.h"
#include "test_support/file_image.h"
#include "test_support/mounts.h"
#include "test_support/random_bytes.h"
#include "test_support/scratch_directory.h"
#include "test_support/terminal_given_back.h"

namespace quimbrel_e2e {

// The end-to-end tests are written in terms of the shared test support
// and the harness's sessions and runs.
using namespace quimbrel_testing;
using terminal_harness::CursorState;
using terminal_harness::describeModes;
using terminal_harness::exitedWith;
using terminal_harness::killedBy;
using terminal_harness::PlainRun;
using terminal_harness::SessionOptions;
using terminal_harness::TerminalSession;
namespace fs = std::filesystem;

// The binaries under test, as built.
std::string programPath();
std::string sampleMakerPath();

// What a run meets at the data file's name, for the tests of a file the
// program cannot use: nothing; an empty file, one of 100 random bytes or
// one a byte short of the record; a directory; a file of mode 0444 (read
// only) or 0200 (write only) with the program run as another user (see
// runUnprivileged); a full disk. Each replaces a file already there, but
// for the last three, which act on it.
enum class DataFileFault {
  Missing,
  Empty,
  HundredBytes,
  OneByteShort,
  Directory,
  ReadOnly,
  Unreadable,
  FullDisk
};

class QuimbrelTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Options for running the program in this test's directory on a
  // terminal of the given size.
  SessionOptions session(int columns = 80, int rows = 25) const;

  // A command line: the program run with `arguments` and no terminal at
  // all (see runWithoutTerminal), with `options` or else with session().
  PlainRun runCommandLine(std::vector<std::string> arguments) const;
  PlainRun runCommandLine(std::vector<std::string> arguments, SessionOptions options) const;

  // What jq's `filter` gives for `json`, compact, one value a line; a
  // failure where jq cannot read it.
  std::string jq(const std::string& filter, const std::string& json) const;

  // The data file: the sample of make_sample_file (names with leftover
  // letters behind them, so kept bytes show), or bytes of the test's own.
  void writeSampleFile();
  void writeDataFile(const std::string& bytes);
  std::string readDataFile() const;
  // The backup beside the data file, "quimbrel.dat~"; "(missing)" when
  // there is none.
  fs::path backupFile() const { return dataFile_.parent_path() / "quimbrel.dat~"; }
  std::string readBackupFile() const;
  // What stands at the data file's name: its bytes, "(missing)" or "(a
  // directory)".
  std::string dataFileState() const;

  // Puts `fault` in place for a run with `options`. ReadOnly, Unreadable
  // and FullDisk act on the data file already there, or on the sample
  // where there is none.
  void setUpFault(DataFileFault fault, SessionOptions& options);

  // A copy of the binary under `fileName` in this test's directory, which
  // every user can reach and run; the options run it from there.
  void runCopyNamed(SessionOptions& options, const std::string& fileName);

  // Root ignores file modes. When the test runs as root, the program runs
  // as nobody instead, from a copy of the binary (the build may lie where
  // nobody cannot reach), in this test's directory opened for reading; a
  // data file already there is given to nobody. Otherwise the program runs
  // as the test's own user, to whom the modes apply anyway.
  void runUnprivileged(SessionOptions& options);

  ScratchDirectory scratch_{"e2e"};
  fs::path directory_;
  fs::path dataFile_;
};

// Runs on the sample data file; original_ holds its bytes as written.
class SampleFileTest : public QuimbrelTest {
 protected:
  void SetUp() override;

  std::string original_;
};

// The menu's commands as a user gives them: waits for the menu, types
// `keys`, waits for `screenAfter`, types 9 and expects the run to end with
// code 0. The test checks what it likes of the session afterwards.
//   ASSERT_NO_FATAL_FAILURE(cleanThenLeave(term, "1", kAfter1));
void cleanThenLeave(TerminalSession& term, std::string_view keys, std::string_view screenAfter);

// The failure report as the program writes it on standard error:
//   Exception EInOutError in
//   module quimbrel-clean at 0001:0001.
//   File not found.
std::string failureReport(std::string_view location, std::string_view message,
                          std::string_view module = "quimbrel-clean",
                          std::string_view exception = "EInOutError");

// The one line that --show, --clean and --undo write for a failure, and
// the menu after its box:
//   quimbrel-clean: quimbrel.dat: File not found. (I/O code 2 at 0001:0001)
// `kind` is "I/O code N", "refused", "out of memory" or "write error";
// an empty `file` is a line that names none.
std::string failureLine(std::string_view kind, std::string_view location, std::string_view message,
                        std::string_view file = "quimbrel.dat");

// The same for an I/O failure with `code`.
std::string ioFailureLine(int code, std::string_view location, std::string_view message,
                          std::string_view file = "quimbrel.dat");

// A key as a terminal sends it, named for the test's name and failures.
struct NamedKey {
  const char* name;
  std::string_view bytes;

  friend void PrintTo(const NamedKey& key, std::ostream* out) { *out << key.name; }
};

// Names each case of a parameterized test by its parameter's `name`:
//   INSTANTIATE_TEST_SUITE_P(Keys, EndKeyTest, ::testing::Values(...), caseName);
inline constexpr auto caseName = [](const auto& info) { return std::string(info.param.name); };

// The console's title: the program's own path as the system reports it,
// cut to 79 characters.
std::string titleFor(const std::string& programPath);

// The title of the inactive console: "(Inactive <its title>)".
std::string inactiveTitle(const std::string& programPath);

// The row the inactive console shows, below the grid or in the terminal's
// last row: its title and how to close it.
std::string inactiveNotice(const std::string& programPath);

// The dot-files a save leaves behind in `directory`: its temporary files.
std::vector<std::string> temporaryFilesIn(const fs::path& directory);

}  // namespace quimbrel_e2e
