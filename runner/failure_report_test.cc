/*
 * Checks the texts of the failure report and the failure line in full, along with the name the
 * running program finds for itself. Texts are compared whole, so a change in spacing, case or
 * punctuation fails here. The string and buffer versions of the report are also held against each
 * other, so that neither can change alone.
 */
#include "runner/failure_report.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "run_control/own_executable.h"
#include "runner/failure_line.h"

namespace quimbrel {
namespace {

TEST(FailureReportText, ThreeLinesEachEndingInALineFeed) {
  EXPECT_EQ(failureReportText("EInOutError", "quimbrel-clean", 0x0001000A, "File not found"),
            "Exception EInOutError in\n"
            "module quimbrel-clean at 0001:000A.\n"
            "File not found.\n");
}

TEST(FailureReportText, LocationIsEightUpperCaseHexDigitsWithAColon) {
  // Zero shows the padding to four digits, 0xABCDEF01 that the upper 16 bits come before the colon
  // and that letters are capitals.
  const struct {
    FailureLocation location;
    const char* text;
  } cases[] = {
      {0x00000000, "0000:0000"},
      {0x00020305, "0002:0305"},
      {0xABCDEF01, "ABCD:EF01"},
      {0xFFFFFFFF, "FFFF:FFFF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failureReportText("EInOutError", "m", c.location, "Disk full"),
              std::string("Exception EInOutError in\nmodule m at ") + c.text + ".\nDisk full.\n");
  }
}

TEST(FailureReportText, FullStopOnlyWhereTheMessageLacksOne) {
  EXPECT_EQ(failureReportText("EInOutError", "m", 1, "I/O error 32"),
            "Exception EInOutError in\nmodule m at 0000:0001.\nI/O error 32.\n");
  EXPECT_EQ(failureReportText("EInOutError", "m", 1, "Done."),
            "Exception EInOutError in\nmodule m at 0000:0001.\nDone.\n");
  // An empty message gets no full stop but keeps its line feed, so the third line is there and
  // empty.
  EXPECT_EQ(failureReportText("EInOutError", "m", 1, ""),
            "Exception EInOutError in\nmodule m at 0000:0001.\n\n");
}

TEST(FailureReportText, LongModuleNameIsUsedWhole) {
  const std::string module(300, 'q');
  EXPECT_EQ(failureReportText("EOutOfMemory", module, 0x00040001, "Out of memory"),
            "Exception EOutOfMemory in\nmodule " + module + " at 0004:0001.\nOut of memory.\n");
}

// The report made without memory is the report made with it.
TEST(FailureReportText, FilledWithoutMemoryAsMadeWithIt) {
  std::array<char, 128> buffer;
  const std::size_t length =
      fillFailureReport(buffer, "EInOutError", "quimbrel-clean", 0x0001000A, "File not found");
  EXPECT_EQ(std::string_view(buffer.data(), length),
            failureReportText("EInOutError", "quimbrel-clean", 0x0001000A, "File not found"));
  // Twelve bytes hold eleven characters and the NUL, so the text stops after "Exception E" and the
  // returned length is 11.
  std::array<char, 12> small;
  EXPECT_EQ(
      std::string_view(small.data(), fillFailureReport(small, "EInOutError", "m", 1, "Disk full")),
      "Exception E");
}

TEST(FailureLine, NamesTheFileItMet) {
  EXPECT_EQ(failureLine("pupil 17/quimbrel.dat", IoFailure(2, 0x00010001)),
            "quimbrel-clean: pupil 17/quimbrel.dat: File not found. (I/O code 2 at 0001:0001)\n");
  EXPECT_EQ(failureLine("quimbrel.dat", "Done.", "refused", 0xABCDEF01),
            "quimbrel-clean: quimbrel.dat: Done. (refused at ABCD:EF01)\n");
  // Before a run names its file.
  EXPECT_EQ(failureLine("", "Out of memory", "out of memory", 0x00040001),
            "quimbrel-clean: Out of memory. (out of memory at 0004:0001)\n");
  // Far longer than a usual path, to show that the line's size follows its parts and nothing is
  // cut.
  const std::string file(5000, 'f');
  EXPECT_EQ(failureLine(file, "Disk full", "I/O code 101", 0x00010009),
            "quimbrel-clean: " + file + ": Disk full. (I/O code 101 at 0001:0009)\n");
}

TEST(OwnExecutable, NameIsThePathBehindItsLastSlash) {
  const std::string_view path = ownExecutablePath();
  // front() on an empty view is undefined, so an empty path must end the test here.
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  // Holds only while the test program's file is named unit_tests.
  EXPECT_EQ(ownExecutableName(), "unit_tests");
  // The extra 1 takes in the slash, so the last 11 characters are compared.
  EXPECT_EQ(path.substr(path.size() - ownExecutableName().size() - 1), "/unit_tests");
  EXPECT_EQ(reportedProgramName(), "unit_tests");
}

}  // namespace
}  // namespace quimbrel
