#include "run_control/failure_report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "run_control/end_run.h"
#include "run_control/own_executable.h"

namespace quimbrel {
namespace {

TEST(FailureReportText, ThreeLinesEachEndingInALineFeed) {
  EXPECT_EQ(failureReportText("EInOutError", "quimbrel-clean", 0x0001000A, "File not found"),
            "Exception EInOutError in\n"
            "module quimbrel-clean at 0001:000A.\n"
            "File not found.\n");
}

TEST(FailureReportText, LocationIsEightUpperCaseHexDigitsWithAColon) {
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
  // An empty message still gets its line feed, so the report ends in two.
  EXPECT_EQ(failureReportText("EInOutError", "m", 1, ""),
            "Exception EInOutError in\nmodule m at 0000:0001.\n\n");
}

TEST(FailureReportText, LongModuleNameIsUsedWhole) {
  // Far longer than the other names here, so a fixed limit on the module name would show as a cut.
  const std::string module(300, 'q');
  EXPECT_EQ(failureReportText("EOutOfMemory", module, 0x00040001, "Out of memory"),
            "Exception EOutOfMemory in\nmodule " + module + " at 0004:0001.\nOut of memory.\n");
}

TEST(OwnExecutable, NameIsThePathBehindItsLastSlash) {
  const std::string path = ownExecutablePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  EXPECT_EQ(ownExecutableName(), "unit_tests");
  EXPECT_EQ(path.substr(path.size() - ownExecutableName().size() - 1), "/unit_tests");
}

// A console that records what the end of the run did to it.
class RecordingConsole final : public RunConsole {
 public:
  // With `echo`, the record goes to the error stream too, for death tests.
  explicit RecordingConsole(bool shown = true, bool dismissReport = true, bool echo = false)
      : shown_(shown), dismissReport_(dismissReport), echo_(echo) {}

  bool isShown() const override { return shown_; }
  void hideCaret() override { note("caret hidden;"); }
  std::string_view title() const override { return title_; }
  void setTitle(std::string_view title) override {
    title_ = title;
    note("title " + title_ + ";");
  }
  bool showReport(std::string_view caption, std::string_view text) override {
    note("box " + std::string(caption) + ": " + std::string(text) + ";");
    if (!dismissReport_) shown_ = false;  // the user closed the console instead
    return dismissReport_;
  }
  void switchInterruptKeysOff() override { note("keys off;"); }
  void serveUntilClosed() override {
    note("served;");
    shown_ = false;
  }
  void remove() override {
    note("removed;");
    shown_ = false;
  }

  std::string log;

 private:
  void note(const std::string& text) {
    log += text;
    if (echo_) std::fputs(text.c_str(), stderr);
  }

  bool shown_;
  bool dismissReport_;
  bool echo_;
  std::string title_ = "/bin/q";
};

using ::testing::ExitedWithCode;
using StderrIs = ::testing::Matcher<const std::string&>;

TEST(FailureEndDeathTest, WithoutAConsoleTheReportGoesToTheErrorStream) {
  const FailureLocation where = 0x00010001;
  EXPECT_EXIT(
      {
        RecordingConsole console(/*shown=*/false);
        std::_Exit(reportFailure(console, IoFailure(2, where), where));
      },
      ExitedWithCode(1),
      StderrIs("Exception EInOutError in\nmodule unit_tests at 0001:0001.\n"
               "File not found.\n"));
  EXPECT_EXIT(
      {
        prepareOutOfMemoryReport();
        RecordingConsole console(/*shown=*/false);
        std::_Exit(reportOutOfMemory(console));
      },
      ExitedWithCode(1),
      StderrIs("Exception EOutOfMemory in\nmodule unit_tests at 0004:0001.\n"
               "Out of memory.\n"));
}

TEST(FailureEnd, OverAShownConsoleTheReportIsABoxThenTheConsoleTurnsInactive) {
  RecordingConsole console;
  EXPECT_EQ(runToEnd(console, [] { throw IoFailure(101, 0x0001000A); }), kExitFailure);
  EXPECT_EQ(console.log,
            "box Application Error: Exception EInOutError in\n"
            "module unit_tests at 0001:000A.\nDisk full.\n;"
            "title (Inactive /bin/q);keys off;served;");
}

TEST(FailureEnd, ClosingTheConsoleAtTheReportEndsTheRunAtOnce) {
  RecordingConsole console(/*shown=*/true, /*dismissReport=*/false);
  EXPECT_EQ(runToEnd(console, [] { throw IoFailure(5, 0x00010005); }), kExitFailure);
  EXPECT_EQ(console.log,
            "box Application Error: Exception EInOutError in\n"
            "module unit_tests at 0001:0005.\nFile access denied.\n;");
}

TEST(FailureEnd, RunningOutOfMemoryIsReportedLikeAFailure) {
  prepareOutOfMemoryReport();
  RecordingConsole console;
  EXPECT_EQ(runToEnd(console, [] { throw std::bad_alloc(); }), kExitFailure);
  EXPECT_EQ(console.log,
            "box Application Error: Exception EOutOfMemory in\n"
            "module unit_tests at 0004:0001.\nOut of memory.\n;"
            "title (Inactive /bin/q);keys off;served;");
}

// A report in a box leaves no trace once the screen is gone: with the file
// the run works on, it is told again in one line after the console is
// given back, behind the end notice already there; a report that went to
// the error stream is not told twice.
TEST(FailureEndDeathTest, ABoxsReportIsToldAgainInOneLineAfterTheConsoleIsGone) {
  EXPECT_EXIT(
      {
        prepareOutOfMemoryReport();
        setReportedFile("pupil 17/quimbrel.dat");
        RecordingConsole console(/*shown=*/true, /*dismissReport=*/true, /*echo=*/true);
        setEndNotice("no backup");
        ::_exit(runToEnd(console, [] { throw IoFailure(101, 0x00010009); }));
      },
      ExitedWithCode(1),
      ::testing::ContainsRegex(
          "served;no backup\nquimbrel-clean: pupil 17/quimbrel.dat: Disk full\\. \\(I/O code "
          "101 at 0001:0009\\)\n$"));
  EXPECT_EXIT(
      {
        prepareOutOfMemoryReport();
        setReportedFile("quimbrel.dat");
        RecordingConsole console(/*shown=*/true, /*dismissReport=*/true, /*echo=*/true);
        ::_exit(runToEnd(console, [] { throw std::bad_alloc(); }));
      },
      ExitedWithCode(1),
      ::testing::ContainsRegex("served;quimbrel-clean: quimbrel.dat: Out of memory\\. \\(out "
                               "of memory at 0004:0001\\)\n$"));
  EXPECT_EXIT(
      {
        setReportedFile("quimbrel.dat");
        RecordingConsole console(/*shown=*/false);
        ::_exit(runToEnd(console, [] { throw IoFailure(2, 0x00010001); }));
      },
      ExitedWithCode(1),
      StderrIs("Exception EInOutError in\nmodule unit_tests at 0001:0001.\nFile not found.\n"));
}

// Each end reaches runToEnd, which alone decides the exit code and what
// the console shows afterwards.
TEST(RunEnd, ExitCodesOfTheNormalAndTheInterruptEnd) {
  RecordingConsole closed;
  EXPECT_EQ(runToEnd(closed,
                     [&] {
                       closed.remove();  // as closeConsole does before it ends the run
                       throw RunEnd{kExitNormal};
                     }),
            kExitNormal);
  EXPECT_EQ(closed.log, "removed;");

  RecordingConsole interrupted;
  EXPECT_EQ(runToEnd(interrupted, [&] { interruptRun(interrupted); }), kExitInterrupt);
  EXPECT_EQ(interrupted.log, "caret hidden;title (Inactive /bin/q);keys off;served;");

  // The user's closing of the console: it is gone, and the run ends at once.
  RecordingConsole gone(/*shown=*/false);
  EXPECT_EQ(runToEnd(gone, [&] { interruptRun(gone); }), kExitInterrupt);
  EXPECT_EQ(gone.log, "");
}

// The runtime without memory even for std::bad_alloc ends the process
// from where it is: the report still shows, and the console goes.
TEST(FailureEndDeathTest, NoMemoryEvenForTheExceptionStillReports) {
  EXPECT_EXIT(
      {
        prepareOutOfMemoryReport();
        RecordingConsole console(/*shown=*/true, /*dismissReport=*/true, /*echo=*/true);
        const LastResortConsole lastResort(console);
        try {
          std::get_new_handler()();  // what operator new calls when memory runs out
        } catch (const std::bad_alloc&) {
        }
        std::terminate();  // what the runtime calls when it cannot make the exception
      },
      ExitedWithCode(1),
      StderrIs("box Application Error: Exception EOutOfMemory in\n"
               "module unit_tests at 0004:0001.\nOut of memory.\n;"
               "title (Inactive /bin/q);keys off;served;removed;"));
}

// The notice is the last thing written, after the console has been served
// and given back, whichever way the run ends; the exit code is its own.
TEST(RunEndDeathTest, TheEndNoticeComesAfterTheConsoleIsGone) {
  EXPECT_EXIT(
      {
        RecordingConsole console(/*shown=*/true, /*dismissReport=*/true, /*echo=*/true);
        setEndNotice("first");
        setEndNotice("quimbrel-clean: no backup was made in quimbrel.dat~: Disk full");
        ::_exit(runToEnd(console, [&] {
          console.remove();  // as closeConsole does before it ends the run
          throw RunEnd{kExitNormal};
        }));
      },
      ExitedWithCode(0),
      StderrIs("removed;quimbrel-clean: no backup was made in quimbrel.dat~: Disk full\n"));
  EXPECT_EXIT(
      {
        RecordingConsole console(/*shown=*/true, /*dismissReport=*/true, /*echo=*/true);
        setEndNotice("no backup");
        ::_exit(runToEnd(console, [] { throw IoFailure(5, 0x00010005); }));
      },
      ExitedWithCode(1), ::testing::ContainsRegex("served;no backup\n$"));
  EXPECT_EXIT(
      {
        RecordingConsole console(/*shown=*/true, /*dismissReport=*/true, /*echo=*/true);
        console.remove();  // closed by the user
        setEndNotice(std::string(1100, 'x'));
        ::_exit(runToEnd(console, [&] { interruptRun(console); }));
      },
      ExitedWithCode(255), StderrIs("removed;" + std::string(1023, 'x') + "\n"));
}

}  // namespace
}  // namespace quimbrel
