// The terminal always comes back: after every kind of end, the terminal's
// modes are what they were before the run, the alternate screen is left,
// the cursor shows and the user's title is back.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <string_view>

#include "e2e/quimbrel_fixture.h"
#include "e2e/screens.h"
#include "proof/proof_support.h"
#include "terminal_harness/terminal_session.h"
#include "test_support/file_image.h"

namespace quimbrel_proof {
namespace {

using quimbrel_testing::withFullDisk;
using terminal_harness::exitedWith;
using terminal_harness::TerminalSession;

struct End {
  const char* name;
  bool diskFull;  // the run has a file-size limit that no save fits
  std::function<void(TerminalSession&)> act;
  int exitCode;

  friend void PrintTo(const End& param, std::ostream* out) { *out << param.name; }
};

void closeWithCtrlD(TerminalSession& term) {
  ASSERT_TRUE(term.expectTitle(inactiveTitle()));
  term.type("\x04");
}

class TerminalBackTest : public quimbrel_e2e::QuimbrelTest,
                         public ::testing::WithParamInterface<End> {
 protected:
  void SetUp() override {
    QuimbrelTest::SetUp();
    writeSampleFile();
  }
};

// The ends that a single interrupt or signal makes (Ctrl+C, Ctrl+\, SIGINT
// and SIGQUIT closed by Ctrl+D; SIGTERM, SIGHUP and the other ending
// signals) are checked the same way in e2e/run_end_test.cc's tables; these
// are the other ends, and the ones that come of several steps.
TEST_P(TerminalBackTest, ModesScreenCursorAndTitleAreBack) {
  auto options = session();
  if (GetParam().diskFull) withFullDisk(options);
  TerminalSession term(options);
  ASSERT_TRUE(term.expectScreen(quimbrel_e2e::kMenu));
  GetParam().act(term);
  ASSERT_EQ(term.waitExit(), exitedWith(GetParam().exitCode));
  EXPECT_TRUE(terminalGivenBack(term));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, TerminalBackTest,
    ::testing::Values(End{"Nine", false, [](TerminalSession& term) { term.type("9"); }, 0},
                      End{"Escape", false, [](TerminalSession& term) { term.type("\x1b"); }, 0},
                      End{"AfterCommandsNine", false,
                          [](TerminalSession& term) {
                            term.typeWhileStopped("125");
                            term.type("9");
                          },
                          0},
                      // Both read at once: the Ctrl+D behind the interrupt closes the
                      // inactive console.
                      End{"CtrlCAndCtrlDTogether", false,
                          [](TerminalSession& term) { term.typeWhileStopped("\x03\x04"); }, 255},
                      End{"SigintThenSighup", false,
                          [](TerminalSession& term) {
                            term.signal(SIGINT);
                            ASSERT_TRUE(term.expectTitle(inactiveTitle()));
                            term.signal(SIGHUP);
                          },
                          255},
                      End{"FailureDismissedThenCtrlD", true,
                          [](TerminalSession& term) {
                            term.type("1");
                            ASSERT_TRUE(term.expectScreen(quimbrel_e2e::kReportOverAfter1));
                            term.type("\r");
                            closeWithCtrlD(term);
                          },
                          1},
                      End{"FailureDismissedThenSigterm", true,
                          [](TerminalSession& term) {
                            term.type("1");
                            ASSERT_TRUE(term.expectScreen(quimbrel_e2e::kReportOverAfter1));
                            term.type(" ");
                            ASSERT_TRUE(term.expectTitle(inactiveTitle()));
                            term.signal(SIGTERM);
                          },
                          1}),
    [](const auto& info) { return std::string(info.param.name); });

// Every limit of the address space, from one too small to load the
// program up to one the whole run fits in: wherever memory runs out, the
// run ends with the out-of-memory report (on standard error before the
// console is up, in the box after) and exit code 1, and the terminal comes
// back. Never a crash, never a runtime's own message. AddressSanitizer
// needs more address space than any of these limits.
class AddressSpaceLimitTest : public quimbrel_e2e::QuimbrelTest {};

TEST_F(AddressSpaceLimitTest, RunsOrReportsOutOfMemoryAtEveryLimit) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limits allow";
#endif
  writeSampleFile();
  const std::string original = readDataFile();
  constexpr std::string_view kReport =
      "Exception EOutOfMemory in\n"
      "module quimbrel-clean at 0004:0001.\n"
      "Out of memory.\n";
  int reported = 0;
  int ran = 0;
  // Upwards until a few limits in a row let the whole run through: where
  // that starts depends on the runtime's shared libraries.
  int runsInARow = 0;
  for (rlim_t kilobytes = 2048; kilobytes <= 65536 && runsInARow < 4; kilobytes += 32) {
    SCOPED_TRACE("address space limit " + std::to_string(kilobytes) + " KiB");
    auto options = session();
    options.captureStandardError = true;
    options.limits = {{RLIMIT_AS, kilobytes * 1024}};
    options.timeout = std::chrono::milliseconds(2000);
    TerminalSession term(options);
    terminal_harness::ExitStatus status;
    if (!term.expectTitle(quimbrel_e2e::titleFor(options.program))) {
      status = term.waitExit();  // ended before the console came up
    } else if (term.expectScreen(quimbrel_e2e::kMenu)) {
      term.type("9");
      status = term.waitExit();
    } else {
      ASSERT_NE(term.screen().find(" Application Error "), std::string::npos) << term.screen();
      term.type("\r");
      ASSERT_TRUE(term.expectTitle(inactiveTitle()));
      term.type("\x04");
      status = term.waitExit();
    }
    if (status == exitedWith(127)) continue;  // the system could not even load it
    ASSERT_TRUE(status == exitedWith(0) || status == exitedWith(1))
        << status << "; standard error: " << term.standardError();
    if (status == exitedWith(1)) {
      ++reported;
      // The report before the console is up, then its line (naming the
      // file once the run has named it); after the box, the line alone.
      std::string_view error = term.standardError();
      if (error.starts_with(kReport)) error.remove_prefix(kReport.size());
      if (!term.standardError().empty()) {
        EXPECT_TRUE(error == "quimbrel-clean: Out of memory. (out of memory at 0004:0001)\n" ||
                    error ==
                        "quimbrel-clean: quimbrel.dat: Out of memory. (out of memory at "
                        "0004:0001)\n")
            << term.standardError();
      }
      runsInARow = 0;
    } else {
      ++ran;
      ++runsInARow;
    }
    EXPECT_TRUE(terminalGivenBack(term));
    EXPECT_TRUE(quimbrel_testing::sameFileBytes(original, readDataFile()));
  }
  EXPECT_GT(reported, 0) << "no limit made memory run out";
  EXPECT_GT(ran, 0) << "no limit let the run through";
}

// The caret while the menu waits is a bar on the cell's baseline (DECSCUSR
// 3 or 4, an underline) from its first showing on; at the end the
// terminal's own shape (DECSCUSR 0) comes back after the last change.
class CaretShapeTest : public quimbrel_e2e::QuimbrelTest {};

TEST_F(CaretShapeTest, UnderlineWhileTheMenuWaitsAndTheTerminalsOwnAfter) {
  writeSampleFile();
  TerminalSession term(session());
  ASSERT_TRUE(term.expectScreen(quimbrel_e2e::kMenu));
  const std::string waiting = term.output();
  term.type("9");
  ASSERT_EQ(term.waitExit(), exitedWith(0));
  const std::string& output = term.output();

  const std::size_t shown = waiting.find("\x1b[?25h");
  const std::size_t underline = std::min(waiting.find("\x1b[3 q"), waiting.find("\x1b[4 q"));
  EXPECT_LT(underline, shown) << ::testing::PrintToString(waiting);
  const std::size_t lastShape = output.rfind(" q");
  ASSERT_GE(lastShape, 3u);
  EXPECT_EQ(output.substr(lastShape - 3, 5), "\x1b[0 q") << ::testing::PrintToString(output);
}

}  // namespace
}  // namespace quimbrel_proof
