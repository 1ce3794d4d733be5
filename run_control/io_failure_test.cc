#include "run_control/io_failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace quimbrel {
namespace {

TEST(IoFailureMessage, KnownCodesAndEveryOther) {
  const struct {
    int16_t code;
    const char* message;
  } cases[] = {
      {2, "File not found"},
      {3, "Invalid filename"},
      {4, "Too many open files"},
      {5, "File access denied"},
      {15, "Invalid drive"},
      {100, "Read beyond end of file"},
      {101, "Disk full"},
      {106, "Invalid numeric input"},
      // The program's own codes are not in the table either.
      {150, "I/O error 150"},
      {151, "I/O error 151"},
      {152, "I/O error 152"},
      {153, "I/O error 153"},
      {32, "I/O error 32"},
      {105, "I/O error 105"},
      {1, "I/O error 1"},
      {6, "I/O error 6"},
      {102, "I/O error 102"},
      {1005, "I/O error 1005"},
      {0, "I/O error 0"},
      {-7, "I/O error -7"},
      {-2, "I/O error -2"},
      {INT16_MAX, "I/O error 32767"},
      {INT16_MIN, "I/O error -32768"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ioFailureMessage(c.code), c.message) << "code " << c.code;
  }
}

// The line's words: the program's own for its codes, the table's for the
// rest.
TEST(PlainFailureMessage, OwnWordsForTheProgramsCodesOnly) {
  const struct {
    int16_t code;
    const char* message;
  } cases[] = {
      {150, "Not a regular file"},
      {151, "File replaced while in use"},
      {152, "Linked file in a shared directory"},
      {153, "Directory in use by another run"},
      {2, "File not found"},
      {154, "I/O error 154"},
      {149, "I/O error 149"},
      {1005, "I/O error 1005"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plainFailureMessage(c.code), c.message) << "code " << c.code;
  }
}

// A directory that cannot be entered reads as a file in it that cannot be
// made, but for a name too long (3, not 1036) and too many open files
// (1024, not 4).
TEST(EnterFailureCode, AsForAFileToMakeButForTwoErrors) {
  const struct {
    int error;
    int16_t code;
  } cases[] = {{ENOENT, 3},   {ENOTDIR, 3},      {EACCES, 5},    {EPERM, 5},
               {ELOOP, 1040}, {ENAMETOOLONG, 3}, {EMFILE, 1024}, {ENFILE, 1023}};
  for (const auto& c : cases) EXPECT_EQ(enterFailureCode(c.error), c.code) << "errno " << c.error;
  EXPECT_EQ(openFailureCode(ENAMETOOLONG, /*creating=*/true), 1036);
  EXPECT_EQ(openFailureCode(EMFILE, /*creating=*/true), 4);
}

TEST(IoFailure, CarriesCodeMessageAndLocation) {
  const FailureLocation where = failureLocation(ProgramPart::ScoreFile, 7);
  const IoFailure failure(101, where);
  EXPECT_EQ(failure.code(), 101);
  EXPECT_EQ(failure.message(), "Disk full");  // no final full stop
  EXPECT_EQ(failure.location(), where);
}

TEST(CheckIoCode, RaisesOnlyForANonzeroCode) {
  const FailureLocation where = failureLocation(ProgramPart::Cleaner, 0x0203);
  EXPECT_NO_THROW(checkIoCode(0, where));
  try {
    checkIoCode(105, where);
    // Reached only when checkIoCode returns normally; without it a missing exception would skip
    // the checks in the catch block and the test would pass.
    FAIL() << "no IoFailure raised";
  } catch (const IoFailure& failure) {
    EXPECT_EQ(failure.code(), 105);
    EXPECT_EQ(failure.message(), "I/O error 105");
    EXPECT_EQ(failure.location(), where);
  }
}

}  // namespace
}  // namespace quimbrel
