// The program as a package installs it, run from wherever it was unpacked:
// QUIMBREL_INSTALLED_PROGRAM names it. It must show the same menu, clean
// the same bytes and end the same way as the program in the build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e/quimbrel_fixture.h"
#include "e2e/screens.h"

namespace quimbrel_e2e {
namespace {

class InstalledProgramTest : public QuimbrelTest {
 protected:
  void SetUp() override {
    QuimbrelTest::SetUp();
    const char* program = std::getenv("QUIMBREL_INSTALLED_PROGRAM");
    ASSERT_TRUE(program != nullptr && *program != '\0')
        << "QUIMBREL_INSTALLED_PROGRAM must name the installed program";
    program_ = program;
    ASSERT_TRUE(fs::is_regular_file(program_)) << program_ << " is not there";
    writeSampleFile();
    original_ = readDataFile();
  }

  std::string program_;
  std::string original_;
};

TEST_F(InstalledProgramTest, ShowsTheMenuCleansAllListsAndEndsWithCode0On9) {
  auto options = session();
  options.program = program_;
  TerminalSession term(options);
  ASSERT_TRUE(term.expectScreen(kMenu));
  // The title is the running program's own path: the installed one.
  EXPECT_EQ(term.title(), titleFor(program_));

  term.type("5");
  ASSERT_TRUE(term.expectScreen(kAfter5));
  term.type("9");
  ASSERT_EQ(term.waitExit(), exitedWith(0));
  EXPECT_FALSE(term.altScreenActive());

  EXPECT_TRUE(sameFileBytes(afterKeys(original_, "5"), readDataFile()));
}

}  // namespace
}  // namespace quimbrel_e2e
