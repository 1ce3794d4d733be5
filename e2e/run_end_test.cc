// How a run ends other than by 9 or ESC: the interrupt, the terminal
// closed, a data file that cannot be loaded, and no terminal at all.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "e2e/quimbrel_fixture.h"
#include "e2e/screens.h"

namespace quimbrel_e2e {
namespace {

struct Interrupt {
  const char* name;
  std::function<void(TerminalSession&)> act;

  friend void PrintTo(const Interrupt& param, std::ostream* out) { *out << param.name; }
};

class InterruptTest : public SampleFileTest, public ::testing::WithParamInterface<Interrupt> {};

// The interrupt at the prompt shows no report: the console turns inactive
// at once, as it was, and stays until Ctrl+D closes it.
TEST_P(InterruptTest, TurnsTheConsoleInactiveUntilCtrlDThenEndsWithCode255) {
  auto options = session();
  options.captureStandardError = true;
  TerminalSession term(options);
  ASSERT_TRUE(term.expectScreen(kMenu));
  // The menu runs the terminal raw, so the modes compared at the end have
  // been changed and must have been put back.
  ASSERT_EQ(term.modesNow().c_lflag & (ICANON | ECHO), 0u);

  GetParam().act(term);
  const std::string notice = inactiveNotice(programPath());
  const std::string inactive = withLastRow(withoutCaret(kMenu), notice);
  ASSERT_TRUE(term.expectScreen(inactive));
  EXPECT_TRUE(term.expectTitle(inactiveTitle(programPath())));

  // A second interrupt and the menu's keys do nothing now (ESC may run
  // into the key behind it; that does nothing either); a resize still
  // repaints.
  for (std::string_view key : {"\x03", "\x1c", "1", "5", "9", "\x1b"}) term.type(key);
  term.signal(SIGINT);
  term.signal(SIGQUIT);
  term.type("2");
  term.resize(40, 12);
  ASSERT_TRUE(term.expectScreen(withLastRow(withoutCaret(kMenuAt40x12), notice)));
  term.resize(80, 25);
  ASSERT_TRUE(term.expectScreen(inactive));
  EXPECT_TRUE(term.expectTitle(inactiveTitle(programPath())));

  term.type("\x04");
  ASSERT_EQ(term.waitExit(), exitedWith(255));
  EXPECT_TRUE(terminalGivenBack(term));
  EXPECT_NE(term.output().find(kTitlePop), std::string::npos) << "the user's title is not back";
  EXPECT_EQ(term.standardError(), "") << "an interrupt shows no report";
  EXPECT_TRUE(sameFileBytes(original_, readDataFile()));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, InterruptTest,
    ::testing::Values(Interrupt{"CtrlC", [](TerminalSession& term) { term.type("\x03"); }},
                      Interrupt{"CtrlBackslash", [](TerminalSession& term) { term.type("\x1c"); }},
                      Interrupt{"Sigint", [](TerminalSession& term) { term.signal(SIGINT); }},
                      Interrupt{"Sigquit", [](TerminalSession& term) { term.signal(SIGQUIT); }},
                      // Taken in together with the key before it: the run ends before
                      // the key's command runs, so the screen and the file stay as they were.
                      Interrupt{"CtrlCBehindACommandKey",
                                [](TerminalSession& term) { term.typeWhileStopped("1\x03"); }}),
    caseName);

class ClosedTerminalTest : public InterruptTest {};

// The terminal closed (SIGHUP) or SIGTERM at the prompt: the run ends at
// once, with no inactive console and nothing more on the screen.
TEST_P(ClosedTerminalTest, EndsAtOnceWithCode255) {
  auto options = session();
  options.captureStandardError = true;
  TerminalSession term(options);
  ASSERT_TRUE(term.expectScreen(kMenu));
  const std::size_t shownBefore = term.output().size();

  GetParam().act(term);
  ASSERT_EQ(term.waitExit(), exitedWith(255));
  EXPECT_TRUE(terminalGivenBack(term));
  EXPECT_EQ(term.output().find("Inactive", shownBefore), std::string::npos)
      << "an inactive console was shown";
  EXPECT_EQ(term.standardError(), "");
  EXPECT_TRUE(sameFileBytes(original_, readDataFile()));
}

Interrupt signalled(const char* name, int signal) {
  return {name, [signal](TerminalSession& term) { term.signal(signal); }};
}

// Every signal that would end the process ends the run as the closed
// terminal does.
INSTANTIATE_TEST_SUITE_P(
    Ways, ClosedTerminalTest,
    ::testing::Values(signalled("Sigterm", SIGTERM), signalled("Sighup", SIGHUP),
                      signalled("Sigusr1", SIGUSR1), signalled("Sigusr2", SIGUSR2),
                      signalled("Sigalrm", SIGALRM), signalled("Sigvtalrm", SIGVTALRM),
                      signalled("Sigxcpu", SIGXCPU), signalled("Sigprof", SIGPROF),
                      signalled("Sigio", SIGIO), signalled("Sigrtmin", SIGRTMIN),
                      signalled("Sigrtmax", SIGRTMAX)),
    caseName);

using IgnoredSignalTest = SampleFileTest;

// SIGPIPE, as in every terminal program, does nothing: a write to a gone
// terminal fails by itself.
TEST_F(IgnoredSignalTest, SigpipeChangesNothing) {
  TerminalSession term(session());
  ASSERT_TRUE(term.expectScreen(kMenu));
  term.signal(SIGPIPE);
  term.type("1");
  ASSERT_TRUE(term.expectScreen(kAfter1));
  term.type("9");
  ASSERT_EQ(term.waitExit(), exitedWith(0));
  EXPECT_TRUE(terminalGivenBack(term));
}

using TinyTerminalTest = SampleFileTest;

// Shrunk to a single cell, the terminal shows the grid's cell at the caret
// and, once inactive, the notice's first character; back at full size the
// whole console is there again, and keys still act.
TEST_F(TinyTerminalTest, OneCellWhileTheMenuWaitsAndWhileInactive) {
  TerminalSession term(session());
  GridModel grid;
  ASSERT_TRUE(term.expectScreen(grid.block(true)));
  term.resize(1, 1);
  ASSERT_TRUE(term.expectScreen(grid.view(1, 1, true)));
  term.type("1");
  grid.command('1');
  ASSERT_TRUE(term.expectScreen(grid.view(1, 1, true)));
  term.resize(80, 25);
  ASSERT_TRUE(term.expectScreen(grid.block(true)));

  term.type("\x03");
  const std::string notice = inactiveNotice(programPath());
  ASSERT_TRUE(term.expectScreen(grid.block(false, notice)));
  term.resize(1, 1);
  ASSERT_TRUE(term.expectScreen(grid.view(1, 1, false, notice)));
  term.resize(80, 25);
  ASSERT_TRUE(term.expectScreen(grid.block(false, notice)));
  term.type("\x04");
  ASSERT_EQ(term.waitExit(), exitedWith(255));
  EXPECT_TRUE(terminalGivenBack(term));
}

// clang-format off
constexpr std::string_view kReportAt30x25 = R"(
                              |
can "clean" the High Score Lis|
------------------------------|
                              |
 you want to clean..          |
que quieres limpiar..         |
                              |
┌─ Application Error ────────┐|
│                            │|
│  {b:(X)}  Exception            │|
│       EInOutError in       │|
│       module               │|
│       quimbrel-clean at    │|
│       0001:0009.           │|
│       Disk full.           │|
│                            │|
│          {r:[  OK  ]}          │|
└────────────────────────────┘|
                              |*7
)";
// clang-format on

using NarrowReportTest = SampleFileTest;

// A terminal too narrow for the report's first line wraps that line too;
// the error mark stands beside its first row alone.
TEST_F(NarrowReportTest, TheMarkStandsBesideTheFirstRowOnly) {
  auto options = session(30, 25);
  withFullDisk(options);
  options.captureStandardError = true;
  TerminalSession term(options);
  term.type("1");
  ASSERT_TRUE(term.expectScreen(kReportAt30x25));
  term.type("\r");
  ASSERT_TRUE(term.expectTitle(inactiveTitle(programPath())));
  term.type("\x04");
  ASSERT_EQ(term.waitExit(), exitedWith(1));
  EXPECT_TRUE(terminalGivenBack(term));
}

class FatalSignalTest : public SampleFileTest, public ::testing::WithParamInterface<int> {};

// The line a crash leaves on standard error: the program's name and the
// signal's, in the words of the C library.
std::string fatalLine(int signal) {
  return "quimbrel-clean: " + std::string(sigdescr_np(signal)) + "\n";
}

// A crash, in the program or in a library it calls, still gives the
// terminal back and says so; then the signal ends the process as it would
// have.
TEST_P(FatalSignalTest, GivesTheTerminalBackThenDiesOfTheSignal) {
  auto options = session();
  options.limits = {{RLIMIT_CORE, 0}};
  options.captureStandardError = true;
  TerminalSession term(options);
  ASSERT_TRUE(term.expectScreen(kMenu));
  term.signal(GetParam());
  ASSERT_EQ(term.waitExit(), killedBy(GetParam()));
  EXPECT_TRUE(terminalGivenBack(term));
  EXPECT_EQ(term.standardError(), fatalLine(GetParam()));
  // The menu's underline caret gave way to the terminal's own shape.
  const std::string& output = term.output();
  const std::size_t lastShape = output.rfind(" q");
  ASSERT_GE(lastShape, 3u) << ::testing::PrintToString(output);
  EXPECT_EQ(output.substr(lastShape - 3, 5), "\x1b[0 q") << ::testing::PrintToString(output);
  EXPECT_TRUE(sameFileBytes(original_, readDataFile()));
}

INSTANTIATE_TEST_SUITE_P(Signals, FatalSignalTest,
                         ::testing::Values(SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGSYS),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

using EarlyCrashTest = SampleFileTest;

// Before the console is up there is nothing to give back, but the crash
// still says what it was.
TEST_F(EarlyCrashTest, BeforeTheConsoleTheCrashStillSaysItsSignal) {
  auto options = session();
  options.limits = {{RLIMIT_CORE, 0}};
  options.captureStandardError = true;
  options.extraEnvironment = {{"LD_PRELOAD", HUNG_LOAD_PATH}};
  TerminalSession term(options);
  ASSERT_TRUE(term.waitUntil(
      [](const TerminalSession& t) { return t.output() == "(the load hangs)"; }, "the hang"));
  term.signal(SIGSEGV);
  ASSERT_EQ(term.waitExit(), killedBy(SIGSEGV));
  EXPECT_EQ(term.standardError(), fatalLine(SIGSEGV));
  EXPECT_EQ(term.output(), "(the load hangs)");
  EXPECT_TRUE(terminalGivenBack(term));
}

using StopContinueTest = SampleFileTest;

// Stopped from outside and continued, as a shell's job control does: the
// shell may have set its own modes meanwhile (stty sane) and drawn over
// the screen. The program takes its raw modes back and repaints, so a key
// acts at once, without Enter and without an echo.
TEST_F(StopContinueTest, TakesItsModesBackAndRepaints) {
  TerminalSession term(session());
  ASSERT_TRUE(term.expectScreen(kMenu));
  term.signal(SIGSTOP);
  term.setModes(term.modesAtStart());
  const std::size_t shownBefore = term.output().size();
  term.signal(SIGCONT);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while ((term.modesNow().c_lflag & (ICANON | ECHO)) != 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(term.modesNow().c_lflag & (ICANON | ECHO), 0u) << "still in the shell's modes";
  term.type("1");
  ASSERT_TRUE(term.expectScreen(kAfter1));
  EXPECT_NE(term.output().find("With this program", shownBefore), std::string::npos)
      << "the menu was not repainted";
  term.type("9");
  ASSERT_EQ(term.waitExit(), exitedWith(0));
  EXPECT_TRUE(terminalGivenBack(term));
  EXPECT_TRUE(sameFileBytes(afterKeys(original_, "1"), readDataFile()));
}

class HungLoadTest : public InterruptTest {};

// A load that never returns (a hung file system) still gives way to an
// interrupt or a close: before the console is up the run ends at once,
// having written nothing, with the terminal as it was.
TEST_P(HungLoadTest, EndsAtOnceWithCode255) {
  auto options = session();
  options.captureStandardError = true;
  options.extraEnvironment = {{"LD_PRELOAD", HUNG_LOAD_PATH}};
  TerminalSession term(options);
  // The marker of the hang, the cursor behind it, and nothing else.
  std::string hanging = "(the load hangs)^" + std::string(80 - 17, ' ') + "|\n";
  for (int row = 2; row <= 25; ++row) hanging += std::string(80, ' ') + "|\n";
  ASSERT_TRUE(term.expectScreen(hanging));
  GetParam().act(term);
  ASSERT_EQ(term.waitExit(), exitedWith(255));
  std::string output = term.output();
  if (output.ends_with("^C")) output.resize(output.size() - 2);  // the terminal's own echo
  EXPECT_EQ(output, "(the load hangs)");
  EXPECT_EQ(term.standardError(), "");
  EXPECT_TRUE(terminalGivenBack(term));
  EXPECT_TRUE(sameFileBytes(original_, readDataFile()));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, HungLoadTest,
    ::testing::Values(Interrupt{"CtrlC", [](TerminalSession& term) { term.type("\x03"); }},
                      signalled("Sigint", SIGINT), signalled("Sigterm", SIGTERM),
                      signalled("Sighup", SIGHUP)),
    caseName);

struct LoadFailure {
  const char* name;
  DataFileFault dataFile;
  std::string report;

  friend void PrintTo(const LoadFailure& param, std::ostream* out) { *out << param.name; }
};

class LoadFailureTest : public QuimbrelTest, public ::testing::WithParamInterface<LoadFailure> {};

// The report goes to standard error before anything is drawn, followed by
// the one line that names the file: the program writes nothing to the
// terminal at all, and leaves the data file alone.
TEST_P(LoadFailureTest, ReportsOnStandardErrorAndEndsWithCode1) {
  auto options = session();
  options.captureStandardError = true;
  setUpFault(GetParam().dataFile, options);
  const std::string before = dataFileState();
  TerminalSession term(options);
  ASSERT_EQ(term.waitExit(), exitedWith(1));
  EXPECT_EQ(term.standardError(), GetParam().report);
  EXPECT_EQ(term.output(), "");
  EXPECT_FALSE(term.altScreenEverEntered());
  EXPECT_TRUE(sameFileBytes(before, dataFileState()));
}

const std::string kTooShortReport = failureReport("0001:0002", "Read beyond end of file.") +
                                    ioFailureLine(100, "0001:0002", "Read beyond end of file.");
const std::string kAccessDeniedReport = failureReport("0001:0001", "File access denied.") +
                                        ioFailureLine(5, "0001:0001", "File access denied.");

INSTANTIATE_TEST_SUITE_P(
    Files, LoadFailureTest,
    ::testing::Values(LoadFailure{"Missing", DataFileFault::Missing,
                                  failureReport("0001:0001", "File not found.") +
                                      ioFailureLine(2, "0001:0001", "File not found.")},
                      LoadFailure{"Empty", DataFileFault::Empty, kTooShortReport},
                      LoadFailure{"HundredBytes", DataFileFault::HundredBytes, kTooShortReport},
                      LoadFailure{"OneByteShort", DataFileFault::OneByteShort, kTooShortReport},
                      LoadFailure{"ReadOnly", DataFileFault::ReadOnly, kAccessDeniedReport},
                      LoadFailure{"Directory", DataFileFault::Directory, kAccessDeniedReport}),
    caseName);

using OutOfMemoryTest = QuimbrelTest;

// No memory for the console's grid when the menu's first line brings it up:
// the report made in advance goes to standard error, as nothing is shown,
// and its line.
TEST_F(OutOfMemoryTest, ReportsEOutOfMemoryAndEndsWithCode1) {
  writeSampleFile();
  const std::string original = readDataFile();
  auto options = session();
  options.captureStandardError = true;
  options.extraEnvironment = {{"LD_PRELOAD", NO_GRID_MEMORY_PATH}};
  TerminalSession term(options);
  ASSERT_EQ(term.waitExit(), exitedWith(1));
  EXPECT_EQ(term.standardError(),
            failureReport("0004:0001", "Out of memory.", "quimbrel-clean", "EOutOfMemory") +
                failureLine("out of memory", "0004:0001", "Out of memory."));
  EXPECT_TRUE(terminalGivenBack(term));
  EXPECT_TRUE(sameFileBytes(original, readDataFile()));
}

using SafeNameTest = QuimbrelTest;

// Whoever can copy the program chooses its name: written to standard
// error before the console is up, the report's module name acts on the
// terminal no more than the title does. Control characters show as '?'.
TEST_F(SafeNameTest, ReportsMakeTheProgramsNameSafeForTheTerminal) {
  const std::string name = "quimbrel\x1b]0;owned\x07\x1b[31mclean\x9b";
  auto options = session();
  options.captureStandardError = true;
  runCopyNamed(options, name);
  TerminalSession missing(options);
  ASSERT_EQ(missing.waitExit(), exitedWith(1));
  const std::string shown = "quimbrel?]0;owned??[31mclean?";
  EXPECT_EQ(missing.standardError(), failureReport("0001:0001", "File not found.", shown) +
                                         ioFailureLine(2, "0001:0001", "File not found."));

  writeSampleFile();
  options.extraEnvironment = {{"LD_PRELOAD", NO_GRID_MEMORY_PATH}};
  TerminalSession outOfMemory(options);
  ASSERT_EQ(outOfMemory.waitExit(), exitedWith(1));
  EXPECT_EQ(outOfMemory.standardError(),
            failureReport("0004:0001", "Out of memory.", shown, "EOutOfMemory") +
                failureLine("out of memory", "0004:0001", "Out of memory."));
}

using FailureLocationTest = QuimbrelTest;

// The location in a report's second line ("module ... at 0001:0002."), or
// an empty text where there is none.
std::string locationIn(std::string_view report) {
  const std::string_view before = "quimbrel-clean at ";
  const std::size_t at = report.find(before);
  return at == std::string_view::npos ? "" : std::string(report.substr(at + before.size(), 9));
}

// Three places that fail, each run twice: a missing file and a short file
// at the load, and the save's write on a full disk. Each place has a
// location of its own, and the same one in both runs.
TEST_F(FailureLocationTest, EachPlaceHasItsOwnLocationInEveryRun) {
  for (int run = 1; run <= 2; ++run) {
    std::set<std::string> seen;
    fs::remove(dataFile_);
    const PlainRun missing = runCommandLine({});
    ASSERT_EQ(missing.status, exitedWith(1)) << missing.standardError;
    seen.insert(locationIn(missing.standardError));

    writeDataFile(randomBytes(100, 15));
    const PlainRun shortFile = runCommandLine({});
    ASSERT_EQ(shortFile.status, exitedWith(1)) << shortFile.standardError;
    seen.insert(locationIn(shortFile.standardError));

    writeSampleFile();
    auto options = session();
    withFullDisk(options);
    TerminalSession term(options);
    ASSERT_TRUE(term.expectScreen(kMenu));
    term.type("1");
    ASSERT_TRUE(term.expectScreen(kReportOverAfter1)) << "run " << run;
    seen.insert(locationIn(kReportOverAfter1));

    EXPECT_EQ(seen, (std::set<std::string>{"0001:0001", "0001:0002", "0001:0009"}))
        << "run " << run;
  }
}

using NoCursorPlacementTest = QuimbrelTest;

// A terminal that cannot place the cursor cannot show the grid: the first
// text of the menu reports code 105 on standard error, and the terminal's
// modes, which the terminal library has set, are the user's again.
TEST_F(NoCursorPlacementTest, ReportsIoError105AndLeavesTheTerminalAsItWas) {
  writeSampleFile();
  auto options = session();
  options.captureStandardError = true;
  options.extraEnvironment = {{"TERM", "dumb"}};
  TerminalSession term(options);
  ASSERT_EQ(term.waitExit(), exitedWith(1));
  EXPECT_TRUE(term.standardError().ends_with(
      "\nI/O error 105.\n"
      "quimbrel-clean: quimbrel.dat: I/O error 105. (I/O code 105 at 0002:0100)\n"
      "quimbrel-clean: the menu needs a terminal that can place the cursor; "
      "--show and --clean work without one (see quimbrel-clean --help)\n"))
      << term.standardError();
  EXPECT_EQ(term.output(), "");
  EXPECT_TRUE(terminalGivenBack(term));
}

using NoTerminalTest = QuimbrelTest;

// With no terminal the first text of the menu cannot be written: the report
// names code 105, its line names the file, then a line points to what works
// without a terminal (a cron job or `ssh host quimbrel-clean` meets this),
// and nothing goes to standard output.
TEST_F(NoTerminalTest, WithoutATerminalReportsIoError105AndEndsWithCode1) {
  writeSampleFile();
  const std::string original = readDataFile();
  const PlainRun run = runCommandLine({});
  ASSERT_EQ(run.status, exitedWith(1)) << run.standardError;
  EXPECT_EQ(run.standardOutput, "");

  const std::string& report = run.standardError;
  const std::size_t firstEnd = report.find('\n');
  const std::size_t secondEnd = report.find('\n', firstEnd + 1);
  ASSERT_NE(secondEnd, std::string::npos) << report;
  EXPECT_EQ(report.substr(0, firstEnd + 1), "Exception EInOutError in\n");
  EXPECT_TRUE(report.substr(firstEnd + 1).starts_with("module quimbrel-clean at ")) << report;
  EXPECT_EQ(report.substr(secondEnd + 1),
            "I/O error 105.\n"
            "quimbrel-clean: quimbrel.dat: I/O error 105. (I/O code 105 at 0002:0100)\n"
            "quimbrel-clean: the menu needs a terminal that can place the cursor; --show and "
            "--clean work without one (see quimbrel-clean --help)\n");
  EXPECT_TRUE(sameFileBytes(original, readDataFile()));
}

}  // namespace
}  // namespace quimbrel_e2e
