#include "terminal_harness/terminal_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace terminal_harness {
namespace {

int openDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count - 1;  // the directory's own
}

// The limit under which this process can open `more` descriptors and no
// more: one above the highest of the lowest `more` free numbers.
rlim_t roomFor(int more) {
  int fd = 0;
  for (int found = 0; found < more; ++fd) {
    if (::fcntl(fd, F_GETFD) < 0) ++found;
  }
  return static_cast<rlim_t>(fd);
}

// With room for the terminal's two descriptors and no more, the pipe for
// standard error cannot be made: the session that gives up keeps none.
TEST(TerminalSession, AFailedStartLeavesNoDescriptorOpen) {
  rlimit before = {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  const int open = openDescriptors();
  SessionOptions options;
  options.program = "/bin/true";
  options.captureStandardError = true;
  rlimit tight = before;
  tight.rlim_cur = roomFor(2);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  bool threw = false;
  try {
    TerminalSession session(options);
  } catch (const std::runtime_error&) {
    threw = true;
  }
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
  EXPECT_TRUE(threw);
  EXPECT_EQ(openDescriptors(), open);
}

// A screen matches only with its bold and reverse cells where the block
// marks them; the program has ended, so a mismatch fails at once.
TEST(TerminalSession, ExpectsTheMarkedCellsAsWellAsTheText) {
  SessionOptions options;
  options.program = "/bin/printf";
  options.arguments = {"\\033[?25l\\033[1mB\\033[0m.\\033[7mR\\033[0m"};
  options.columns = 4;
  options.rows = 1;
  TerminalSession term(options);
  ASSERT_EQ(term.waitExit(), exitedWith(0));
  EXPECT_TRUE(term.expectScreen("{b:B}.{r:R} |"));
  EXPECT_FALSE(term.expectScreen("B.R |"));
  EXPECT_FALSE(term.expectScreen("{b:B}.R |"));
}

// A program that outlives the wait is reported as still running, with
// its screen, and is left running.
TEST(TerminalSession, GivesUpWaitingForAnEndAfterTheTimeout) {
  SessionOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c", "printf waiting; exec sleep 10"};
  options.columns = 8;
  options.rows = 1;
  options.timeout = std::chrono::milliseconds(300);
  TerminalSession term(options);
  const ExitStatus status = term.waitExit();
  EXPECT_EQ(status.kind, ExitStatus::Kind::StillRunning);
  EXPECT_NE(status.whenGivenUp.find("waiting^|"), std::string::npos) << status.whenGivenUp;
  term.signal(SIGTERM);
  EXPECT_EQ(term.waitExit(), killedBy(SIGTERM));
}

// A wait for whichever comes first holds once its condition does, and
// gives up at once, not after the timeout, when the program has ended
// without it.
TEST(TerminalSession, WaitsUntilAConditionOfTheSessionHolds) {
  SessionOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c", "printf one; sleep 0.2; printf two"};
  options.columns = 8;
  options.rows = 1;
  TerminalSession term(options);
  const auto shows = [](std::string_view text) {
    return [text](const TerminalSession& t) { return t.screen().find(text) != std::string::npos; };
  };
  EXPECT_TRUE(term.waitUntil(shows("onetwo"), "both words"));
  ASSERT_EQ(term.waitExit(), exitedWith(0));
  EXPECT_TRUE(term.ended());

  const auto before = std::chrono::steady_clock::now();
  const Verdict never = term.waitUntil(shows("three"), "a third word");
  EXPECT_FALSE(never);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
  EXPECT_NE(never.why().find("a third word"), std::string::npos) << never.why();
}

}  // namespace
}  // namespace terminal_harness
