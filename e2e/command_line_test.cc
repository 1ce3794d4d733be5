// The command line, answered by the real program: help, version and usage
// errors on the standard streams, with no terminal taken and no file touched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/quimbrel_fixture.h"

namespace quimbrel_e2e {
namespace {

constexpr std::string_view kHelpStart = "Usage: quimbrel-clean [-C DIR] [DIR|FILE]\n";
constexpr std::string_view kVersionStart = "quimbrel-clean " QUIMBREL_VERSION "\n";

struct Invocation {
  std::vector<std::string> arguments;
  int exitCode;
  std::string_view outStart;  // standard output starts with this
  std::string err;            // standard error, exactly
};

const Invocation kInvocations[] = {
    {{"--help"}, 0, kHelpStart, ""},
    {{"-h"}, 0, kHelpStart, ""},
    {{"--version"}, 0, kVersionStart, ""},
    {{"--bogus"},
     2,
     "",
     "quimbrel-clean: unrecognized option '--bogus'\n"
     "Try 'quimbrel-clean --help' for more information.\n"},
    {{"a-dir", "b-dir"},
     2,
     "",
     "quimbrel-clean: extra operand 'b-dir'\n"
     "Try 'quimbrel-clean --help' for more information.\n"},
    {{"--clean=all,bogus", "games"},
     2,
     "",
     "quimbrel-clean: unknown list 'bogus' (adding, subtracting, multiplying, dividing, all, or 1 "
     "to 5)\nTry 'quimbrel-clean --help' for more information.\n"},
};

class CommandLineTest : public QuimbrelTest {
 protected:
  // The data file's times, to show that nothing read or wrote it. (Reading
  // its bytes would move the access time: they are compared once, at the end.)
  struct FileTimes {
    timespec accessed;
    timespec modified;
    timespec changed;
  };
  FileTimes dataFileTimes() const {
    struct stat status {};
    EXPECT_EQ(::stat(dataFile_.c_str(), &status), 0);
    return {status.st_atim, status.st_mtim, status.st_ctim};
  }
  static bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  }
  void expectUntouched(const FileTimes& before) {
    const FileTimes after = dataFileTimes();
    EXPECT_TRUE(sameTime(before.accessed, after.accessed)) << "the data file was read";
    EXPECT_TRUE(sameTime(before.modified, after.modified)) << "the data file was written";
    EXPECT_TRUE(sameTime(before.changed, after.changed)) << "the data file was changed";
    EXPECT_EQ(directoryEntries(directory_), std::vector<std::string>{"quimbrel.dat"});
  }
};

// What a terminal shows of `text`: each newline as a carriage return and a
// line feed.
std::string onTerminal(std::string_view text) {
  std::string shown;
  for (char c : text) shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return shown;
}

// With no terminal at all, and in a directory without a data file: the
// answer does not depend on either.
TEST_F(CommandLineTest, AnswersWithoutATerminalOrADataFile) {
  for (const Invocation& invocation : kInvocations) {
    const PlainRun run = runCommandLine(invocation.arguments);
    const std::string shown = testing::PrintToString(invocation.arguments);
    EXPECT_EQ(run.status, exitedWith(invocation.exitCode)) << shown << run.standardError;
    EXPECT_TRUE(run.standardOutput.starts_with(invocation.outStart)) << shown << run.standardOutput;
    if (invocation.outStart.empty()) {
      EXPECT_EQ(run.standardOutput, "") << shown;
    }
    EXPECT_EQ(run.standardError, invocation.err) << shown;
    EXPECT_TRUE(directoryEntries(directory_).empty()) << shown;
  }
}

// On a terminal: the answer is all it writes (no alternate screen, no
// title, no control sequence), the terminal's modes stay as they were, and
// the data file beside it is neither read nor written.
TEST_F(CommandLineTest, TakesNoTerminalAndTouchesNoFile) {
  writeSampleFile();
  const std::string original = readDataFile();
  // A file's access time moves at a read only when it is older than its
  // change time (relatime); an old one shows any read.
  const timespec old[2] = {{1, 0}, {1, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, dataFile_.c_str(), old, 0), 0);
  const FileTimes before = dataFileTimes();
  for (const Invocation& invocation : kInvocations) {
    auto options = session();
    options.arguments = invocation.arguments;
    options.captureStandardError = true;
    TerminalSession term(options);
    const std::string shown = testing::PrintToString(invocation.arguments);
    ASSERT_EQ(term.waitExit(), exitedWith(invocation.exitCode)) << shown;
    EXPECT_TRUE(term.output().starts_with(onTerminal(invocation.outStart)))
        << shown << term.output();
    EXPECT_EQ(term.output().find('\x1b'), std::string::npos) << shown << term.output();
    EXPECT_FALSE(term.altScreenEverEntered()) << shown;
    EXPECT_EQ(term.title(), "") << shown;
    EXPECT_EQ(describeModes(term.modesNow()), describeModes(term.modesAtStart())) << shown;
    EXPECT_EQ(term.standardError(), invocation.err) << shown;
    expectUntouched(before);
  }
  EXPECT_TRUE(sameFileBytes(original, readDataFile()));
}

}  // namespace
}  // namespace quimbrel_e2e
