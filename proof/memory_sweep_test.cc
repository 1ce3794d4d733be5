// Memory running out at every allocation of a run in turn: the run from
// its first allocation on made to fail, then from its second, and so on
// until the whole run fits. Wherever it runs out, the data file holds a
// whole record, and the run goes through or says why it did not.
//
// The menu's session (1, then 9): the terminal comes back, and the run
// ends with exit code 1 and the out-of-memory report, on standard error
// before the console is up or in the box over it after. Only inside the
// terminal library, while the console comes up, may it end otherwise, and
// then with a line on standard error: never a silent end.
//
// --clean all, without a terminal: exit code 0 with the file cleaned, or
// exit code 1 with one line on standard error; a backup, where there is
// one, is whole.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "e2e/quimbrel_fixture.h"
#include "e2e/screens.h"
#include "proof/proof_support.h"
#include "terminal_harness/terminal_session.h"
#include "test_support/file_image.h"

namespace quimbrel_proof {
namespace {

using terminal_harness::ExitStatus;

// The most allocations a session may take before the sweep gives up.
constexpr unsigned long kMostAllocations = 5000;

const std::string kOutOfMemoryReport =
    quimbrel_e2e::failureReport("0004:0001", "Out of memory.", "quimbrel-clean", "EOutOfMemory");

// The report before the console is up, then its line, which names the
// file once the run has named it.
bool isOutOfMemoryReportAndLine(const std::string& error) {
  return error == kOutOfMemoryReport +
                      quimbrel_e2e::failureLine("out of memory", "0004:0001", "Out of memory.") ||
         error == kOutOfMemoryReport +
                      quimbrel_e2e::failureLine("out of memory", "0004:0001", "Out of memory.", "");
}

// The whole box: its bottom right corner comes last.
bool showsReport(const TerminalSession& term) {
  const std::string screen = term.screen();
  return screen.find(" Application Error ") != std::string::npos &&
         screen.find("┘") != std::string::npos;
}

bool isInactive(const TerminalSession& term) {
  return term.title().starts_with("(Inactive ");
}

// What one run showed and how it ended.
struct SweepRun {
  ExitStatus status;
  std::string reportBox;  // the screen with the report box, if one came
};

// Drives the menu as a user would: 1 at its first wait for a key, 9 at
// its second; a report box is dismissed with Enter, and the inactive
// console closed with Ctrl+D.
SweepRun drive(TerminalSession& term) {
  constexpr std::string_view kKeys = "19";
  SweepRun run;
  int keysTyped = 0;
  for (;;) {
    const auto next = [&](const TerminalSession& t) {
      return isInactive(t) || (run.reportBox.empty() && showsReport(t)) ||
             (keysTyped < static_cast<int>(kKeys.size()) && t.cursorShowings() > keysTyped);
    };
    if (!term.waitUntil(next, "the menu's wait for a key, a report or the inactive console")) {
      run.status = term.waitExit();
      return run;
    }
    if (isInactive(term)) {
      term.type("\x04");
      run.status = term.waitExit();
      return run;
    }
    if (run.reportBox.empty() && showsReport(term)) {
      run.reportBox = term.screen();
      term.type("\r");
    } else {
      term.type(kKeys.substr(static_cast<std::size_t>(keysTyped++), 1));
    }
  }
}

class MemorySweepTest : public quimbrel_e2e::QuimbrelTest {
 protected:
  // The run's options with allocations failing from number `failFrom` on;
  // `refused_` tells whether the run got that far.
  terminal_harness::SessionOptions failingFrom(unsigned long failFrom) {
    std::filesystem::remove(refused_);
    auto options = session();
    options.extraEnvironment = {{"LD_PRELOAD", FAILING_ALLOCATIONS_PATH},
                                {"QUIMBREL_FAIL_ALLOCATIONS_FROM", std::to_string(failFrom)},
                                {"QUIMBREL_ALLOCATION_REFUSED", refused_.string()}};
    return options;
  }

  std::filesystem::path refused_ = scratch_.path() / "allocation-refused";
};

TEST_F(MemorySweepTest, EveryAllocationOfAMenuSessionFailingInTurn) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's allocator cannot be replaced by a preloaded one";
#endif
  writeSampleFile();
  const std::string original = readDataFile();
  const std::string cleaned = quimbrel_testing::afterKeys(original, "1");
  int wentThrough = 0;
  int reported = 0;
  unsigned long failFrom = 1;
  for (; failFrom <= kMostAllocations && !::testing::Test::HasFailure(); ++failFrom) {
    SCOPED_TRACE("allocations failing from number " + std::to_string(failFrom) + " on");
    writeDataFile(original);
    auto options = failingFrom(failFrom);
    options.captureStandardError = true;
    TerminalSession term(options);
    const SweepRun run = drive(term);
    EXPECT_TRUE(terminalGivenBack(term));
    const std::string now = readDataFile();
    EXPECT_TRUE(now == original || now == cleaned) << "the data file holds neither record";
    const std::string& error = term.standardError();
    if (run.status == terminal_harness::exitedWith(0)) {
      ++wentThrough;
      EXPECT_EQ(error, "");
      if (!std::filesystem::exists(refused_)) break;  // the whole session fits
      continue;
    }
    if (run.status == terminal_harness::exitedWith(1) && !run.reportBox.empty()) {
      ++reported;
      EXPECT_NE(run.reportBox.find("EOutOfMemory"), std::string::npos) << run.reportBox;
      EXPECT_NE(run.reportBox.find("Out of memory."), std::string::npos) << run.reportBox;
      // The box's report, in one line once the terminal is back.
      EXPECT_EQ(error,
                "quimbrel-clean: quimbrel.dat: Out of memory. (out of memory at 0004:0001)\n");
      continue;
    }
    if (run.status == terminal_harness::exitedWith(1) && isOutOfMemoryReportAndLine(error)) {
      ++reported;
      continue;
    }
    // The terminal library may crash, or end the process itself, where it
    // finds no memory while the console comes up; that much it must say,
    // and only then.
    EXPECT_EQ(term.output().find("With this program"), std::string::npos)
        << run.status << " after the menu was drawn; standard error: " << error;
    if (run.status.kind == terminal_harness::ExitStatus::Kind::Signaled) {
      EXPECT_EQ(error, "quimbrel-clean: " + std::string(sigdescr_np(run.status.value)) + "\n");
    } else {
      EXPECT_EQ(run.status, terminal_harness::exitedWith(1));
      EXPECT_TRUE(error.ends_with('\n') && error.find('\n') == error.size() - 1)
          << "not one line: " << ::testing::PrintToString(error);
    }
  }
  EXPECT_LE(failFrom, kMostAllocations) << "no session went through";
  EXPECT_GT(reported, 0);
  EXPECT_GT(wentThrough, 0);
}

TEST_F(MemorySweepTest, EveryAllocationOfACleanFailingInTurn) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's allocator cannot be replaced by a preloaded one";
#endif
  writeSampleFile();
  const std::string original = readDataFile();
  const std::string cleaned = quimbrel_testing::afterKeys(original, "5");
  int wentThrough = 0;
  int failed = 0;
  unsigned long failFrom = 1;
  for (; failFrom <= kMostAllocations && !::testing::Test::HasFailure(); ++failFrom) {
    SCOPED_TRACE("allocations failing from number " + std::to_string(failFrom) + " on");
    writeDataFile(original);
    std::filesystem::remove(backupFile());
    const terminal_harness::PlainRun run =
        runCommandLine({"--clean", "all"}, failingFrom(failFrom));
    const std::string now = readDataFile();
    const std::string backup = readBackupFile();
    EXPECT_TRUE(backup == "(missing)" || backup == original) << "the backup is not the old record";
    const std::string& error = run.standardError;
    if (run.status == terminal_harness::exitedWith(0)) {
      ++wentThrough;
      EXPECT_EQ(now, cleaned) << "exit code 0, but the file was not cleaned";
      EXPECT_EQ(error, "");
      if (!std::filesystem::exists(refused_)) break;  // the whole run fits
      continue;
    }
    ++failed;
    EXPECT_EQ(run.status, terminal_harness::exitedWith(1)) << error;
    EXPECT_TRUE(now == original || now == cleaned) << "the data file holds neither record";
    EXPECT_TRUE(error.starts_with("quimbrel-clean: ") && error.ends_with(")\n") &&
                error.find('\n') == error.size() - 1)
        << "not one line: " << ::testing::PrintToString(error);
  }
  EXPECT_LE(failFrom, kMostAllocations) << "no run went through";
  EXPECT_GT(failed, 0);
  EXPECT_GT(wentThrough, 0);
}

}  // namespace
}  // namespace quimbrel_proof
