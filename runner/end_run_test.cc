#include "runner/end_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <new>
#include <sstream>
#include <string>

#include "run_control/terminal_rescue.h"
#include "runner/out_of_memory.h"
#include "script_commands/testing_command_run.h"

namespace quimbrel {
namespace {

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

// The menu's run on `console`, its file quimbrel.dat; what it wrote to
// standard error at its end goes to `standardError`.
int runMenu(RunConsole& console, const std::function<void(LinesAfterRun&)>& work,
            std::string* standardError = nullptr) {
  ::testing::internal::CaptureStderr();
  const int exitCode = runMenuToEnd(console, "quimbrel.dat", work);
  const std::string written = ::testing::internal::GetCapturedStderr();
  if (standardError != nullptr) *standardError = written;
  return exitCode;
}

TEST(FailureEndDeathTest, WithoutAConsoleTheReportGoesToTheErrorStream) {
  EXPECT_EXIT(
      {
        RecordingConsole console(/*shown=*/false);
        std::_Exit(runMenuToEnd(console, "quimbrel.dat",
                                [](LinesAfterRun&) { throw IoFailure(2, 0x00010001); }));
      },
      ExitedWithCode(1),
      StderrIs("Exception EInOutError in\nmodule unit_tests at 0001:0001.\n"
               "File not found.\n"
               "quimbrel-clean: quimbrel.dat: File not found. (I/O code 2 at 0001:0001)\n"));
  EXPECT_EXIT(
      {
        prepareOutOfMemoryReport(FailureForm::Report);
        RecordingConsole console(/*shown=*/false);
        std::_Exit(
            runMenuToEnd(console, "quimbrel.dat", [](LinesAfterRun&) { throw std::bad_alloc(); }));
      },
      ExitedWithCode(1),
      StderrIs("Exception EOutOfMemory in\nmodule unit_tests at 0004:0001.\n"
               "Out of memory.\n"
               "quimbrel-clean: quimbrel.dat: Out of memory. (out of memory at 0004:0001)\n"));
}

// The report keeps to the table of messages, where the program's own codes
// are "I/O error N"; the line after the run says them in plain words.
TEST(FailureEnd, TheReportSaysIoErrorNWhereTheLineHasPlainWords) {
  const struct {
    int16_t code;
    const char* words;
  } cases[] = {
      {150, "Not a regular file"},
      {151, "File replaced while in use"},
      {152, "Linked file in a shared directory"},
      {153, "Directory in use by another run"},
  };
  for (const auto& c : cases) {
    RecordingConsole console;
    std::string standardError;
    EXPECT_EQ(
        runMenu(
            console, [&](LinesAfterRun&) { throw IoFailure(c.code, 0x00010021); }, &standardError),
        kExitFailure);
    const std::string code = std::to_string(c.code);
    EXPECT_EQ(console.log,
              "box Application Error: Exception EInOutError in\n"
              "module unit_tests at 0001:0021.\nI/O error " +
                  code + ".\n;title (Inactive /bin/q);keys off;served;");
    EXPECT_EQ(standardError, "quimbrel-clean: quimbrel.dat: " + std::string(c.words) +
                                 ". (I/O code " + code + " at 0001:0021)\n");
  }
}

// A report in a box leaves no trace once the screen is gone: it is told
// again in one line, naming the file, after the console is given back.
TEST(FailureEnd, OverAShownConsoleTheReportIsABoxThenTheConsoleTurnsInactive) {
  RecordingConsole console;
  std::string standardError;
  EXPECT_EQ(runMenu(
                console, [](LinesAfterRun&) { throw IoFailure(101, 0x0001000A); }, &standardError),
            kExitFailure);
  EXPECT_EQ(console.log,
            "box Application Error: Exception EInOutError in\n"
            "module unit_tests at 0001:000A.\nDisk full.\n;"
            "title (Inactive /bin/q);keys off;served;");
  EXPECT_EQ(standardError,
            "quimbrel-clean: quimbrel.dat: Disk full. (I/O code 101 at 0001:000A)\n");
}

TEST(FailureEnd, ClosingTheConsoleAtTheReportEndsTheRunAtOnce) {
  RecordingConsole console(/*shown=*/true, /*dismissReport=*/false);
  EXPECT_EQ(runMenu(console, [](LinesAfterRun&) { throw IoFailure(5, 0x00010005); }), kExitFailure);
  EXPECT_EQ(console.log,
            "box Application Error: Exception EInOutError in\n"
            "module unit_tests at 0001:0005.\nFile access denied.\n;");
}

TEST(FailureEnd, RunningOutOfMemoryIsReportedLikeAFailure) {
  prepareOutOfMemoryReport(FailureForm::Report);
  RecordingConsole console;
  EXPECT_EQ(runMenu(console, [](LinesAfterRun&) { throw std::bad_alloc(); }), kExitFailure);
  EXPECT_EQ(console.log,
            "box Application Error: Exception EOutOfMemory in\n"
            "module unit_tests at 0004:0001.\nOut of memory.\n;"
            "title (Inactive /bin/q);keys off;served;");
}

// A box's report is told again in one line after the console is given
// back, behind the lines the run left; a report that went to the error
// stream has its line right behind it.
TEST(FailureEndDeathTest, ABoxsReportIsToldAgainInOneLineAfterTheConsoleIsGone) {
  EXPECT_EXIT(
      {
        prepareOutOfMemoryReport(FailureForm::Report);
        RecordingConsole console(/*shown=*/true, /*dismissReport=*/true, /*echo=*/true);
        ::_exit(runMenuToEnd(console, "pupil 17/quimbrel.dat", [](LinesAfterRun& lines) {
          lines.set("no backup");
          throw IoFailure(101, 0x00010009);
        }));
      },
      ExitedWithCode(1),
      ::testing::ContainsRegex(
          "served;no backup\nquimbrel-clean: pupil 17/quimbrel.dat: Disk full\\. \\(I/O code "
          "101 at 0001:0009\\)\n$"));
  EXPECT_EXIT(
      {
        prepareOutOfMemoryReport(FailureForm::Report);
        RecordingConsole console(/*shown=*/true, /*dismissReport=*/true, /*echo=*/true);
        ::_exit(
            runMenuToEnd(console, "quimbrel.dat", [](LinesAfterRun&) { throw std::bad_alloc(); }));
      },
      ExitedWithCode(1),
      ::testing::ContainsRegex("served;quimbrel-clean: quimbrel.dat: Out of memory\\. \\(out "
                               "of memory at 0004:0001\\)\n$"));
  EXPECT_EXIT(
      {
        RecordingConsole console(/*shown=*/false);
        ::_exit(runMenuToEnd(console, "quimbrel.dat",
                             [](LinesAfterRun&) { throw IoFailure(2, 0x00010001); }));
      },
      ExitedWithCode(1),
      StderrIs("Exception EInOutError in\nmodule unit_tests at 0001:0001.\nFile not found.\n"
               "quimbrel-clean: quimbrel.dat: File not found. (I/O code 2 at 0001:0001)\n"));
}

// Each end reaches the runner, which alone decides the exit code and what
// the console shows afterwards.
TEST(RunEnd, ExitCodesOfTheNormalAndTheInterruptEnd) {
  RecordingConsole closed;
  EXPECT_EQ(runMenu(closed,
                    [&](LinesAfterRun&) {
                      closed.remove();  // as closeConsole does before it ends the run
                      throw RunEnd{kExitNormal};
                    }),
            kExitNormal);
  EXPECT_EQ(closed.log, "removed;");

  RecordingConsole interrupted;
  EXPECT_EQ(runMenu(interrupted, [&](LinesAfterRun&) { interruptRun(interrupted); }),
            kExitInterrupt);
  EXPECT_EQ(interrupted.log, "caret hidden;title (Inactive /bin/q);keys off;served;");

  // The user's closing of the console: it is gone, and the run ends at once.
  RecordingConsole gone(/*shown=*/false);
  EXPECT_EQ(runMenu(gone, [&](LinesAfterRun&) { interruptRun(gone); }), kExitInterrupt);
  EXPECT_EQ(gone.log, "");

  // Work that returns ends as closeConsole does.
  RecordingConsole returned;
  EXPECT_EQ(runMenu(returned, [](LinesAfterRun&) {}), kExitNormal);
  EXPECT_EQ(returned.log, "removed;");
}

// The lines the run left come last, after the console has been served and
// given back, whichever way the run ends; the exit code is its own.
TEST(RunEndDeathTest, TheRunsLinesComeAfterTheConsoleIsGone) {
  EXPECT_EXIT(
      {
        RecordingConsole console(/*shown=*/true, /*dismissReport=*/true, /*echo=*/true);
        ::_exit(runMenuToEnd(console, "quimbrel.dat", [&](LinesAfterRun& lines) {
          lines.set("first");
          lines.set("quimbrel-clean: no backup was made in quimbrel.dat~: Disk full");
          console.remove();  // as closeConsole does before it ends the run
          throw RunEnd{kExitNormal};
        }));
      },
      ExitedWithCode(0),
      StderrIs("removed;quimbrel-clean: no backup was made in quimbrel.dat~: Disk full\n"));
  EXPECT_EXIT(
      {
        RecordingConsole console(/*shown=*/true, /*dismissReport=*/true, /*echo=*/true);
        ::_exit(runMenuToEnd(console, "quimbrel.dat", [](LinesAfterRun& lines) {
          lines.set("no backup");
          throw IoFailure(5, 0x00010005);
        }));
      },
      ExitedWithCode(1),
      ::testing::ContainsRegex("served;no backup\nquimbrel-clean: quimbrel.dat: File access "
                               "denied\\. \\(I/O code 5 at 0001:0005\\)\n$"));
  EXPECT_EXIT(
      {
        RecordingConsole console(/*shown=*/true, /*dismissReport=*/true, /*echo=*/true);
        console.remove();  // closed by the user
        ::_exit(runMenuToEnd(console, "quimbrel.dat", [&](LinesAfterRun& lines) {
          lines.set(std::string(1100, 'x'));
          interruptRun(console);
        }));
      },
      ExitedWithCode(255), StderrIs("removed;" + std::string(1023, 'x') + "\n"));
}

// Without memory even for std::bad_alloc, the runtime ends the process
// from where it is. Nothing may touch the console then: the rescue gives
// the terminal back with the bytes it was armed with, and the report
// follows on standard error, in the form of the run, with the lines the
// run left.
struct LastResort {
  const char* name;
  std::function<void(const std::function<void()>& work)> run;
  std::string standardError;

  friend void PrintTo(const LastResort& c, std::ostream* out) { *out << c.name; }
};

class LastResortDeathTest : public ::testing::TestWithParam<LastResort> {};

// What the runtime does when it has no memory for the exception.
[[noreturn]] void runOutOfAllMemory() {
  try {
    std::get_new_handler()();  // what operator new calls when memory runs out
  } catch (const std::bad_alloc&) {
  }
  std::terminate();
}

TEST_P(LastResortDeathTest, GivesTheTerminalBackAndReports) {
  EXPECT_EXIT(
      {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);  // where the rescue's bytes go
        termios modes = {};
        armTerminalRescue(modes);
        setRescueScreenExit("[screen left]");
        GetParam().run(runOutOfAllMemory);
      },
      ExitedWithCode(1), StderrIs("[screen left]" + GetParam().standardError));
}

const std::string kOutOfMemoryReport =
    "Exception EOutOfMemory in\nmodule unit_tests at 0004:0001.\nOut of memory.\n";

INSTANTIATE_TEST_SUITE_P(
    Runs, LastResortDeathTest,
    ::testing::Values(
        LastResort{"Menu",
                   [](const std::function<void()>& work) {
                     prepareOutOfMemoryReport(FailureForm::Report);
                     RecordingConsole console(/*shown=*/true, /*dismissReport=*/true,
                                              /*echo=*/true);
                     runMenuToEnd(console, "quimbrel.dat", [&](LinesAfterRun& lines) {
                       lines.set("no backup");
                       work();
                     });
                   },
                   kOutOfMemoryReport + "quimbrel-clean: quimbrel.dat: Out of memory. (out of "
                                        "memory at 0004:0001)\nno backup\n"},
        LastResort{"Command",
                   [](const std::function<void()>& work) {
                     prepareOutOfMemoryReport(FailureForm::Report);
                     runCommandToEnd("pupil 17/quimbrel.dat", OutputRole::Confirmation, stdout,
                                     stderr, [&]() -> std::string {
                                       work();
                                       return "done\n";
                                     });
                   },
                   "quimbrel-clean: pupil 17/quimbrel.dat: Out of memory. (out of memory at "
                   "0004:0001)\n"},
        LastResort{"BeforeTheRunWithArguments",
                   [](const std::function<void()>& work) {
                     prepareOutOfMemoryReport(FailureForm::Line);
                     work();
                   },
                   "quimbrel-clean: Out of memory. (out of memory at 0004:0001)\n"},
        LastResort{"BeforeTheMenuWithoutArguments",
                   [](const std::function<void()>& work) {
                     prepareOutOfMemoryReport(FailureForm::Report);
                     work();
                   },
                   kOutOfMemoryReport + "quimbrel-clean: Out of memory. (out of memory at "
                                        "0004:0001)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every way a command's work can fail ends in one line that names the
// file, with exit code 1; on standard output only what the command makes
// of the failure (its JSON object), from the failure's own facts.
TEST(RunCommandTest, EachFailureIsOneLineNamingTheFile) {
  const struct {
    const char* what;
    std::function<std::string()> work;
    std::string line;
    std::string facts;  // as `describe` below gives them
  } cases[] = {
      {"an I/O failure", []() -> std::string { throw IoFailure(101, 0x00010009); },
       "quimbrel-clean: pupil 17/quimbrel.dat: Disk full. (I/O code 101 at 0001:0009)\n",
       "Disk full|I/O code 101|101|10009|unchanged\n"},
      {"one of the program's own codes", []() -> std::string { throw IoFailure(150, 0x00010018); },
       "quimbrel-clean: pupil 17/quimbrel.dat: Not a regular file. (I/O code 150 at 0001:0018)\n",
       "Not a regular file|I/O code 150|150|10018|unchanged\n"},
      {"a failure after the change",
       []() -> std::string { throw IoFailure(1005, 0x0001000E, FileChange::Made); },
       "quimbrel-clean: pupil 17/quimbrel.dat: I/O error 1005. (I/O code 1005 at 0001:000E)\n",
       "I/O error 1005|I/O code 1005|1005|1000e|changed\n"},
      {"a refusal",
       []() -> std::string {
         throw CommandRefusal{"Nothing to undo", 0x00020801};
       },
       "quimbrel-clean: pupil 17/quimbrel.dat: Nothing to undo. (refused at 0002:0801)\n",
       "Nothing to undo|refused|none|20801|unchanged\n"},
      {"no memory", []() -> std::string { throw std::bad_alloc(); },
       "quimbrel-clean: pupil 17/quimbrel.dat: Out of memory. (out of memory at 0004:0001)\n",
       "Out of memory|out of memory|none|40001|unchanged\n"},
  };
  const FailureOutput describe = [](const CommandFailure& failure) {
    std::ostringstream facts;
    facts << failure.message << '|' << failure.kind << '|'
          << (failure.code ? std::to_string(*failure.code) : "none") << '|' << std::hex
          << failure.location << '|' << (failure.fileChanged ? "changed" : "unchanged") << '\n';
    return facts.str();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool described : {false, true}) {
      MemoryStream out;
      MemoryStream err;
      EXPECT_EQ(runCommandToEnd("pupil 17/quimbrel.dat", OutputRole::Confirmation, out.file(),
                                err.file(), c.work, described ? describe : FailureOutput()),
                1);
      EXPECT_EQ(out.text(), described ? c.facts : "");
      EXPECT_EQ(err.text(), c.line);
    }
  }
}

// `--show | head -1`: a reader that has gone ends the run at once and
// without a word, by SIGPIPE, as coreutils' programs end; whether the
// output told of the work or of a failure.
TEST(RunCommandDeathTest, AReaderThatHasGoneEndsTheRunQuietlyBySigpipe) {
  for (const bool failing : {false, true}) {
    SCOPED_TRACE(failing ? "a failure's output" : "the work's output");
    EXPECT_EXIT(
        {
          std::signal(SIGPIPE, SIG_IGN);  // as the program has it
          int ends[2];
          if (::pipe(ends) != 0) std::_Exit(3);
          ::close(ends[0]);
          std::FILE* out = ::fdopen(ends[1], "w");
          runCommandToEnd(
              "quimbrel.dat", OutputRole::Confirmation, out, stderr,
              [&]() -> std::string {
                if (failing) throw IoFailure(2, 0x00010001);
                return "quimbrel.dat: High Score list of Adding is clean now.\n";
              },
              [](const CommandFailure&) { return std::string("{}\n"); });
          std::_Exit(4);  // not reached
        },
        ::testing::KilledBySignal(SIGPIPE),
        failing ? StderrIs("quimbrel-clean: quimbrel.dat: File not found. (I/O code 2 at "
                           "0001:0001)\n")
                : StderrIs(""));
  }
}

// A listing that cannot be written is a failed command; a confirmation
// that cannot be written leaves the work done, and the exit code says so.
TEST(RunCommandTest, AFailedWriteFailsAResultButNotAConfirmation) {
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  for (const OutputRole role : {OutputRole::Result, OutputRole::Confirmation}) {
    MemoryStream err;
    const int exitCode = runCommandToEnd("quimbrel.dat", role, full, err.file(),
                                         [] { return std::string("Adding\n"); });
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
