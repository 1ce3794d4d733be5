#include "cleaner/command_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <string>

#include "cleaner/testing_command_run.h"
#include "run_control/io_failure.h"

namespace quimbrel {
namespace {

// Every way a command's work can fail ends in one line that names the
// file, with exit code 1 and nothing on standard output.
TEST(RunCommandTest, EachFailureIsOneLineNamingTheFile) {
  const struct {
    const char* what;
    std::function<std::string()> work;
    std::string line;
  } cases[] = {
      {"an I/O failure", []() -> std::string { throw IoFailure(101, 0x00010009); },
       "quimbrel-clean: pupil 17/quimbrel.dat: Disk full. (I/O code 101 at 0001:0009)\n"},
      {"a refusal",
       []() -> std::string {
         throw CommandRefusal{"Nothing to undo", 0x00020801};
       },
       "quimbrel-clean: pupil 17/quimbrel.dat: Nothing to undo. (refused at 0002:0801)\n"},
      {"no memory", []() -> std::string { throw std::bad_alloc(); },
       "quimbrel-clean: pupil 17/quimbrel.dat: Out of memory. (out of memory at 0004:0001)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStream out;
    MemoryStream err;
    EXPECT_EQ(runCommand("pupil 17/quimbrel.dat", OutputRole::Confirmation, out.file(), err.file(),
                         c.work),
              1);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(err.text(), c.line);
  }
}

// A listing that cannot be written is a failed command; a confirmation
// that cannot be written leaves the work done, and the exit code says so.
TEST(RunCommandTest, AFailedWriteFailsAResultButNotAConfirmation) {
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  for (const OutputRole role : {OutputRole::Result, OutputRole::Confirmation}) {
    MemoryStream err;
    const int exitCode =
        runCommand("quimbrel.dat", role, full, err.file(), [] { return std::string("Adding\n"); });
    if (role == OutputRole::Result) {
      EXPECT_EQ(exitCode, 1);
      EXPECT_EQ(err.text(),
                "quimbrel-clean: quimbrel.dat: Standard output failed: No space left on device. "
                "(write error at 0002:0601)\n");
    } else {
      EXPECT_EQ(exitCode, 0);
      EXPECT_EQ(err.text(),
                "quimbrel-clean: quimbrel.dat: Done, but its report to standard output failed: "
                "No space left on device. (write error at 0002:0602)\n");
    }
  }
  std::fclose(full);
}

}  // namespace
}  // namespace quimbrel
