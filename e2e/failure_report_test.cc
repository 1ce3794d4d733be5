// The failure report's box over the console: how it goes, what the console
// shows afterwards, and how much of it a small terminal shows. Each save
// here fails for want of room under a file-size limit.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/quimbrel_fixture.h"
#include "e2e/screens.h"

namespace quimbrel_e2e {
namespace {

class ReportBoxTest : public SampleFileTest {
 protected:
  // A run whose saves cannot be written whole.
  SessionOptions fullDiskSession(SessionOptions options) const {
    withFullDisk(options);
    options.captureStandardError = true;
    return options;
  }

  void expectFileAsItWas() {
    EXPECT_TRUE(sameFileBytes(original_, readDataFile()));
    EXPECT_EQ(temporaryFilesIn(directory_), std::vector<std::string>{});
  }
};

class DismissTest : public ReportBoxTest, public ::testing::WithParamInterface<NamedKey> {};

// On a terminal with a row below the grid, the inactive console names
// itself there and says how to close it; the box leaves that row alone.
TEST_P(DismissTest, GivesBackTheGridUnderTheInactiveTitleUntilCtrlD) {
  TerminalSession term(fullDiskSession(session(80, 26)));
  ASSERT_TRUE(term.expectScreen(withRowBelow(kMenu, "")));
  term.type("1");
  ASSERT_TRUE(term.expectScreen(withRowBelow(kReportOverAfter1, "")));

  term.type(GetParam().bytes);
  ASSERT_TRUE(
      term.expectScreen(withRowBelow(withoutCaret(kAfter1), inactiveNotice(programPath()))));
  EXPECT_TRUE(term.expectTitle(inactiveTitle(programPath())));

  term.type("\x04");
  ASSERT_EQ(term.waitExit(), exitedWith(1));
  EXPECT_TRUE(terminalGivenBack(term));
  EXPECT_NE(term.output().find(kTitlePop), std::string::npos) << "the user's title is not back";
  // The save failed before any backup was kept: nothing to say of one;
  // the terminal keeps a record of what the box said, in one line.
  EXPECT_EQ(term.standardError(),
            "quimbrel-clean: quimbrel.dat: Disk full. (I/O code 101 at 0001:0009)\n");
  expectFileAsItWas();
}

INSTANTIATE_TEST_SUITE_P(Keys, DismissTest,
                         ::testing::Values(NamedKey{"Enter", "\r"}, NamedKey{"Space", " "},
                                           NamedKey{"Esc", "\x1b"}),
                         caseName);

// Keys that do not dismiss the box change nothing, not even Ctrl+D or the
// interrupt; the box stays until OK.
TEST_F(ReportBoxTest, OtherKeysLeaveTheBoxUp) {
  TerminalSession term(fullDiskSession(session()));
  ASSERT_TRUE(term.expectScreen(kMenu));
  term.type("1");
  ASSERT_TRUE(term.expectScreen(kReportOverAfter1));
  for (std::string_view key : {"1", "9", "\x04", "\x03", "\x1c", "x"}) term.type(key);
  term.signal(SIGINT);
  term.resize(80, 25);  // a repaint, after the keys have been taken in
  ASSERT_TRUE(term.expectScreen(kReportOverAfter1));
  term.type("\r");
  ASSERT_TRUE(term.expectScreen(withLastRow(withoutCaret(kAfter1), inactiveNotice(programPath()))));
  term.type("\x04");
  EXPECT_EQ(term.waitExit(), exitedWith(1));
}

struct Closing {
  const char* name;
  int signal;

  friend void PrintTo(const Closing& param, std::ostream* out) { *out << param.name; }
};

class ClosedWithTheBoxUpTest : public ReportBoxTest,
                               public ::testing::WithParamInterface<Closing> {};

// The terminal closed while the box is up: the failure end, at once,
// without an inactive console.
TEST_P(ClosedWithTheBoxUpTest, EndsAtOnceWithCode1) {
  TerminalSession term(fullDiskSession(session()));
  ASSERT_TRUE(term.expectScreen(kMenu));
  term.type("1");
  ASSERT_TRUE(term.expectScreen(kReportOverAfter1));
  const std::size_t shownBefore = term.output().size();

  term.signal(GetParam().signal);
  ASSERT_EQ(term.waitExit(), exitedWith(1));
  EXPECT_TRUE(terminalGivenBack(term));
  EXPECT_EQ(term.output().find("Inactive", shownBefore), std::string::npos);
  expectFileAsItWas();
}

INSTANTIATE_TEST_SUITE_P(Signals, ClosedWithTheBoxUpTest,
                         ::testing::Values(Closing{"Sighup", SIGHUP}, Closing{"Sigterm", SIGTERM}),
                         caseName);

// clang-format off
// The box on a terminal of 30 x 6, which shows grid rows 11 to 16 and
// columns 25 to 54 (the cursor's cell, column 54, row 16, last): the
// frame, the three lines cut at the frame, and the OK button.
constexpr std::string_view kBoxAt30x6 = R"(
┌─ Application Error ────────┐|
│  {b:(X)}  Exception EInOutError│|
│       module quimbrel-clean│|
│       Disk full.           │|
│          {r:[  OK  ]}          │|
└────────────────────────────┘|
)";

// The box on a terminal of 20 x 3: its caption's edge, the message and the
// OK button.
constexpr std::string_view kBoxAt20x3 = R"(
┌─ Application Err─┐|
│       Disk full. │|
│     {r:[  OK  ]}     │|
)";

// A program name of 40 characters widens the box.
constexpr std::string_view kBoxForALongProgramName = R"(
                                                                                |
  With this program you can "clean" the High Score Lists Quimbrel 3.1           |
  -------------------------------------------------------------------           |
                                                                                |
         Choose the list you want to clean..                                    |
         Elige la lista que quieres limpiar..                                   |
                                                                                |*2
    ┌─ Application Error ─────────────────────────────────────────────────┐     |
    │                                                                     │     |
    │  {b:(X)}  Exception EInOutError in                                      │     |
    │       module quimbrel-clean-on-the-classroom-computer at 0001:0009. │     |
    │       Disk full.                                                    │     |
    │                                                                     │     |
    │                              {r:[  OK  ]}                               │     |
    └─────────────────────────────────────────────────────────────────────┘     |
                                                                                |*9
)";

// A program name of 70 characters makes the box wider than the terminal:
// it takes the whole width, and the module's line wraps inside it, at its
// blanks, so that nothing of it is lost.
constexpr std::string_view kBoxForAProgramNameTooLong = R"(
                                                                                |
  With this program you can "clean" the High Score Lists Quimbrel 3.1           |
  -------------------------------------------------------------------           |
                                                                                |
         Choose the list you want to clean..                                    |
         Elige la lista que quieres limpiar..                                   |
                                                                                |
┌─ Application Error ──────────────────────────────────────────────────────────┐|
│                                                                              │|
│  {b:(X)}  Exception EInOutError in                                               │|
│       module                                                                 │|
│       quimbrel-clean-kept-on-the-school-network-drive-for-every-class-to-use │|
│       at 0001:0009.                                                          │|
│       Disk full.                                                             │|
│                                                                              │|
│                                   {r:[  OK  ]}                                   │|
└──────────────────────────────────────────────────────────────────────────────┘|
                                                                                |*8
)";

// What the terminals of 30 x 6 and 20 x 3 show once the box has gone.
constexpr std::string_view kAfter1At30x6 = R"(
ng x Multiplicar x Vermenig.  |
: Dividir : Delen             |
 Todo Alles                   |
                              |*2
 of Adding is clean now.      |
)";

constexpr std::string_view kAfter1At20x3 = R"(
                    |*2
 is clean now.      |
)";
// clang-format on

const std::string kAfter1Inactive = withoutCaret(kAfter1);

struct BoxShape {
  const char* name;
  int columns;
  int rows;
  const char* programName;  // the report's module name
  std::string_view box;
  std::string afterwards;

  friend void PrintTo(const BoxShape& param, std::ostream* out) { *out << param.name; }
};

class BoxShapeTest : public ReportBoxTest, public ::testing::WithParamInterface<BoxShape> {};

// The box over the part of the grid in view; once it has gone, that part
// of the grid shows as it was.
TEST_P(BoxShapeTest, ShowsWhatFitsAndGivesTheGridBack) {
  auto options = fullDiskSession(session(GetParam().columns, GetParam().rows));
  runCopyNamed(options, GetParam().programName);
  TerminalSession term(options);
  ASSERT_TRUE(term.expectTitle(titleFor(options.program)));  // the console is up
  term.type("1");
  ASSERT_TRUE(term.expectScreen(GetParam().box));
  term.type(" ");
  // The inactive console's notice takes the terminal's last row.
  ASSERT_TRUE(
      term.expectScreen(withLastRow(GetParam().afterwards, inactiveNotice(options.program))));
  term.type("\x04");
  ASSERT_EQ(term.waitExit(), exitedWith(1));
  EXPECT_TRUE(terminalGivenBack(term));
  expectFileAsItWas();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Terminals, BoxShapeTest, ::testing::Values(
  BoxShape{"Small", 30, 6, "quimbrel-clean", kBoxAt30x6, std::string(kAfter1At30x6)},
  BoxShape{"Tiny", 20, 3, "quimbrel-clean", kBoxAt20x3, std::string(kAfter1At20x3)},
  BoxShape{"LongProgramName", 80, 25, "quimbrel-clean-on-the-classroom-computer",
           kBoxForALongProgramName, kAfter1Inactive},
  BoxShape{"ProgramNameTooLong", 80, 25,
           "quimbrel-clean-kept-on-the-school-network-drive-for-every-class-to-use",
           kBoxForAProgramNameTooLong, kAfter1Inactive}),
  caseName);
// clang-format on

}  // namespace
}  // namespace quimbrel_e2e
