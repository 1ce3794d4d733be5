// Scripted sessions under valgrind's memcheck: the menu, commands, keys of
// every kind, a resize, the interrupt, a failure report and the ends. Any
// error valgrind finds ends the run with its own exit code, 99.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "e2e/quimbrel_fixture.h"
#include "e2e/screens.h"
#include "proof/proof_support.h"
#include "terminal_harness/terminal_session.h"
#include "test_support/file_image.h"
#include "test_support/grid_model.h"

namespace quimbrel_proof {
namespace {

using quimbrel_testing::GridModel;
using quimbrel_testing::withFullDisk;

constexpr std::string_view kValgrind = VALGRIND_PATH;

class ValgrindTest : public quimbrel_e2e::QuimbrelTest {
 protected:
  void SetUp() override {
    QuimbrelTest::SetUp();
    ASSERT_FALSE(kValgrind.empty()) << "valgrind is not installed (scripts/install-deps.sh)";
    writeSampleFile();
    original_ = readDataFile();
  }

  // The program under memcheck; with `diskFull`, under a file-size limit
  // that no save fits.
  terminal_harness::SessionOptions underValgrind(bool diskFull = false) const {
    auto options = session();
    options.captureStandardError = true;
    options.timeout = std::chrono::seconds(60);
    options.program = std::string(kValgrind);
    options.arguments = {"--tool=memcheck", "--error-exitcode=99", "--vgdb=no",
                         "--track-origins=yes", quimbrel_e2e::programPath()};
    if (diskFull) withFullDisk(options);
    return options;
  }

  std::string original_;
};

TEST_F(ValgrindTest, CommandsKeysResizeAndInterrupt) {
  TerminalSession term(underValgrind());
  GridModel grid;
  ASSERT_TRUE(term.expectScreen(grid.block(true)));
  term.type("1");
  grid.command('1');
  ASSERT_TRUE(term.expectScreen(grid.block(true)));
  // Keys the menu does not take, many at once: more than the type-ahead.
  term.typeWhileStopped(
      "\x1b[A\x1bOP\x1b[15;2~\x1b[M !!\x1b[<0;3;4M\x1b]11;rgb:0/0/0\x07\xc3\xa9\xe2\x82\xac"
      "\x1b"
      "1abc\x04\t\r\x7f" +
      std::string(80, 'x') + "5");
  ASSERT_TRUE(term.waitForCursorShowings(3));
  ASSERT_TRUE(term.expectScreen(grid.block(true)));
  term.type("5");
  grid.command('5');
  ASSERT_TRUE(term.expectScreen(grid.block(true)));
  term.resize(40, 12);
  ASSERT_TRUE(term.expectScreen(grid.view(40, 12, true)));
  term.resize(80, 25);
  ASSERT_TRUE(term.expectScreen(grid.block(true)));
  term.type("\x03");
  ASSERT_TRUE(term.expectTitle(inactiveTitle()));
  term.type("\x04");
  ASSERT_EQ(term.waitExit(), exitedWith(255)) << term.standardError();
  EXPECT_TRUE(quimbrel_testing::sameFileBytes(quimbrel_testing::afterKeys(original_, "15"),
                                              readDataFile()));
}

TEST_F(ValgrindTest, CommandThenNine) {
  TerminalSession term(underValgrind());
  GridModel grid;
  ASSERT_TRUE(term.expectScreen(grid.block(true)));
  term.typeWhileStopped("239");
  ASSERT_EQ(term.waitExit(), exitedWith(0)) << term.standardError();
  EXPECT_TRUE(quimbrel_testing::sameFileBytes(quimbrel_testing::afterKeys(original_, "23"),
                                              readDataFile()));
}

TEST_F(ValgrindTest, FailureReportDismissedAndClosed) {
  TerminalSession term(underValgrind(/*diskFull=*/true));
  GridModel grid;
  ASSERT_TRUE(term.expectScreen(grid.block(true)));
  term.type("1");
  ASSERT_TRUE(term.expectScreen(quimbrel_e2e::kReportOverAfter1));
  term.type("\r");
  ASSERT_TRUE(term.expectTitle(inactiveTitle()));
  term.type("\x04");
  ASSERT_EQ(term.waitExit(), exitedWith(1)) << term.standardError();
}

}  // namespace
}  // namespace quimbrel_proof
